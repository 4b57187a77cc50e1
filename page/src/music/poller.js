// The playback poll: asks for the account's playback state every 3000 ms
// while signed in, politely:
// - an answer to a request older than one already applied is dropped (and so
//   is one sent before the person's last control, which it would undo);
// - a 429 waits the answer's Retry-After before the next request, said once
//   in the console;
// - nothing is asked while the window is hidden; showing it asks at once.
import { retryAfterSeconds } from './refusals.js';

export const POLL_MS = 3000;

export function createPoller({ clock, visibility, request, onAnswer, console }) {
  let running = false;
  let generation = 0;
  let timer = null;
  let sent = 0; // sequence number of the last request sent
  let floor = 0; // answers to requests up to this number are stale
  let notBefore = 0; // clock time before which nothing is asked (429)
  let limited = false;

  function clear() {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  }

  function schedule(delay) {
    clear();
    timer = clock.setTimeout(
      () => {
        timer = null;
        tick();
      },
      Math.max(0, delay),
    );
  }

  function tick() {
    if (!running || visibility.hidden()) return;
    const wait = notBefore - clock.now();
    if (wait > 0) {
      schedule(wait);
      return;
    }
    send();
    schedule(POLL_MS);
  }

  async function send() {
    const mine = generation;
    const seq = ++sent;
    const answer = await request();
    if (mine !== generation) return; // stopped or restarted meanwhile
    if (answer.status === 429) {
      const seconds = retryAfterSeconds(answer.retryAfter, clock.now());
      notBefore = clock.now() + seconds * 1000;
      if (!limited)
        console.log(
          `Spotify pide esperar ${seconds} s antes de volver a consultar la reproducción`,
        );
      limited = true;
      if (timer !== null) schedule(notBefore - clock.now());
    } else if (answer.status !== 0) {
      limited = false;
    }
    if (seq <= floor) return;
    floor = seq;
    onAnswer(answer);
  }

  visibility.onChange(() => {
    if (!running) return;
    if (visibility.hidden()) clear();
    else tick();
  });

  return {
    // Starts polling; the first request goes out one period from now.
    start() {
      generation += 1;
      running = true;
      limited = false;
      notBefore = 0;
      floor = sent;
      schedule(POLL_MS);
    },
    stop() {
      generation += 1;
      running = false;
      clear();
    },
    // Asks again after `delay` ms (after a control), keeping the period after it.
    pollSoon(delay) {
      if (running && !visibility.hidden()) schedule(delay);
    },
    // The person changed the playback: answers to requests already sent
    // describe the state before that and are dropped.
    markLocalChange() {
      floor = sent;
    },
    get running() {
      return running;
    },
  };
}

// Runs the soundtrack rules (rules.js) beside the interval timer. The timer
// calls in on its presses and ticks and never waits: each action is sent
// through the music panel's Web API client in order, one after the other
// (a pause must not overtake the start it follows), on promises the timer
// never sees. A refusal is fed back to the rules and told in a note beside
// the timer: a modal alert would stop the page's script, and with it the
// timer's tones, until the person dismissed it.
//
// `music` is the music panel: soundtrackView(), soundtrackCommand(request,
// options), onUserVolume(listener).
import { IDLE, NOTE_SIGNED_OUT, noteFor, requestFor, step } from './rules.js';
import { readDip, writeDip } from './settings.js';

const succeeded = (answer) => answer.kind === null || answer.kind === 'empty';

export function createSoundtrack({ music, storage, console }) {
  let state = IDLE;
  let dip = readDip(storage);
  let note = null;
  let run = 0; // refusals of an earlier run no longer change the state
  let queue = Promise.resolve();
  const listeners = new Set();

  const emit = () => {
    for (const listener of listeners) listener();
  };
  const tell = (text) => {
    note = text;
    emit();
  };

  function perform(action) {
    if (action.kind === 'signedOut') {
      tell(NOTE_SIGNED_OUT);
      return;
    }
    const mine = run;
    const request = requestFor(action);
    // A start may need a device: the device picker opens as for the player bar.
    const picker = action.kind === 'start' || action.kind === 'resume';
    queue = queue
      .then(() => music.soundtrackCommand(request, { picker }))
      .then((answer) => {
        if (succeeded(answer)) return;
        console.log(
          `Soundtrack: ${request.method} ${request.path} refused:`,
          answer.status,
          answer.kind,
        );
        if (mine === run) handle({ type: 'failed', action, kind: answer.kind });
        const text = noteFor(action, answer);
        if (text) tell(text);
      })
      .catch((error) => console.error('Soundtrack request failed:', error));
  }

  function handle(input) {
    try {
      const result = step(state, input, music.soundtrackView(), dip);
      state = result.state;
      for (const action of result.actions) perform(action);
    } catch (error) {
      console.error('Soundtrack failed:', error);
    }
  }

  music.onUserVolume(() => handle({ type: 'userVolume' }));

  return {
    get note() {
      return note;
    },
    get dip() {
      return dip;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    // An accepted Play: `fresh` from a stopped timer; `playlist` is the
    // routine's ({ id, name }) or null.
    play(fresh, playlist) {
      if (fresh) {
        run += 1;
        if (note !== null) tell(null);
      }
      handle({ type: 'play', fresh, playlist });
    },
    pause: () => handle({ type: 'pause' }),
    reset: () => handle({ type: 'reset' }),
    // Every tick of the timer, with its events.
    tick(events, { now, leftMs, countIn }) {
      handle({ type: 'tick', now, leftMs, countIn, events });
    },

    setDip(value) {
      dip = writeDip(storage, value);
      emit();
      return dip;
    },
    dismissNote: () => tell(null),
  };
}

// The timer's sounds: short synthesised tones (Web Audio, no sound files), and
// the spoken cues' decoded audio. One tone when an entry finishes, a rising
// pair when a cycle ends, a rising triad when the run ends, and a short low
// beep for each count-in second.
//
// Facts of this web view that shape it. Creating the audio context keeps the
// page's thread busy for about half a second, so it is created once at start-up,
// never on a click. The sound server's stream starts only once the context
// produces something other than silence, and then takes a second or more to
// settle; so at start-up the output runs for WARM_UP_MS with an inaudible signal
// and an inaudible tone. A running context costs a few percent of a core for as
// long as it runs, while a suspended one costs nothing and resumes in a few ms
// (its output is steady a second later); so the output is held running from
// WARM_LEAD_MS before a tone is due until TAIL_MS after the last one has
// played, and suspended otherwise.
//
// Sounds are started ahead on the audio clock (`playAt`, `playBufferAt`): the
// audio thread then starts them on the sample, however busy the page's
// thread is at that moment. A sound whose start is still ahead can be
// cancelled. Measured here: after a resume the audio clock stands still for
// 0.3-0.5 s (longer on a busy machine), then runs with the page's clock,
// moving in steps that put single readings up to ~25 ms apart. So the page's
// clock is mapped onto the audio clock only once two readings at least
// STEADY_SPAN_MS apart moved together (within STEADY_TOLERANCE_MS), as the
// latest of the recent readings' offsets; before that a sound is not
// scheduled ahead and the caller plays it at its moment instead. A suspend is never asked for while a started or scheduled sound
// may still be playing, and a suspend still in flight when the output is
// wanted again is followed by a resume.
//
// Sound can fail (no audio device, a context that cannot be made, a node that
// throws): every failure is logged once and swallowed; timing never depends on it.
import { PATTERNS, handle, patternMs, startPattern } from './tones.js';

export { PATTERNS, patternMs };

export const WARM_LEAD_MS = 3000;
export const TAIL_MS = 1200;
export const WARM_UP_MS = 3000;
export const STEADY_SPAN_MS = 150;
export const STEADY_TOLERANCE_MS = 60;
const READINGS_MS = 1500;

function browserContext() {
  const Ctor = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!Ctor) throw new Error('this web view has no Web Audio');
  return new Ctor();
}

// `makeContext`, `now` and the timer functions stand in for the browser's in tests.
export function createSound({
  makeContext = browserContext,
  now = () => performance.now(),
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (id) => clearTimeout(id),
} = {}) {
  let ctx = null;
  let unavailable = false;
  let held = false;
  let keepAlive = null;
  let releaseTimer = null;
  let busyUntil = 0;
  let suspending = false; // a suspend is in flight
  let readings = []; // { pt, off }: page time, audio clock minus page clock (ms)
  const reported = new Set();

  function report(what, error) {
    if (reported.has(what)) return;
    reported.add(what);
    console.error(`Sound ${what} failed:`, error);
  }

  function context() {
    if (ctx === null && !unavailable) {
      try {
        ctx = makeContext();
      } catch (error) {
        unavailable = true;
        report('set-up', error);
      }
    }
    return ctx;
  }

  // Whether the output should be running now: held, or a sound still to play.
  const wanted = () => held || busyUntil > now();

  // Reads the audio clock against the page's (while it runs).
  function observe(c) {
    if (c.state !== 'running' || suspending) {
      readings = [];
      return;
    }
    const pt = now();
    readings = readings.filter((r) => pt - r.pt <= READINGS_MS);
    readings.push({ pt, off: c.currentTime * 1000 - pt });
  }

  // Audio clock minus page clock (ms) once the audio clock runs steadily;
  // null before.
  function offset(c) {
    observe(c);
    const last = readings.at(-1);
    if (!last) return null;
    const before = readings.filter((r) => last.pt - r.pt >= STEADY_SPAN_MS).at(-1);
    if (!before || Math.abs(last.off - before.off) > STEADY_TOLERANCE_MS) return null;
    // The clock moves in steps: the reading just after a step is the nearest.
    return Math.max(...readings.filter((r) => r.pt >= before.pt).map((r) => r.off));
  }

  function resume(c) {
    // A context whose suspend is still in flight reports 'running': resume it
    // once the suspend has landed.
    if (c.state !== 'running' || suspending) {
      Promise.resolve(c.resume()).catch((error) => report('start', error));
    }
  }

  function suspendNow() {
    releaseTimer = null;
    if (ctx === null || held) return;
    if (busyUntil > now()) {
      releaseTimer = setTimer(suspendNow, busyUntil - now());
      return;
    }
    try {
      if (keepAlive) keepAlive.stop();
    } catch (error) {
      report('stop', error);
    }
    keepAlive = null;
    try {
      // Also while it is still starting: a new context goes running on its own.
      if (ctx.state !== 'suspended' && ctx.state !== 'closed') {
        const c = ctx;
        suspending = true;
        Promise.resolve(c.suspend())
          .catch((error) => report('stop', error))
          .finally(() => {
            suspending = false;
            if (wanted()) resume(c);
          });
      }
    } catch (error) {
      suspending = false;
      report('stop', error);
    }
  }

  function cancelRelease() {
    if (releaseTimer !== null) clearTimer(releaseTimer);
    releaseTimer = null;
  }

  // The output stays until `untilMs` (page clock) has passed, then stops
  // unless held.
  function busyTill(untilMs) {
    busyUntil = Math.max(busyUntil, untilMs);
    if (!held) {
      cancelRelease();
      releaseTimer = setTimer(suspendNow, Math.max(0, busyUntil - now()));
    }
  }

  // The audio clock's time for the page clock's `at` (ms), never in the
  // past; null while the clock is not steady, unless `anyway`.
  function audioTime(c, at, anyway) {
    const off = offset(c);
    if (off === null) return anyway ? c.currentTime + Math.max(0, at - now()) / 1000 : null;
    return Math.max(c.currentTime, (at + off) / 1000);
  }

  // Starts what `start(c, t0)` starts (answering its sources) at `at` on the
  // page's clock, holding the output `holdMs` from then; answers a handle, or
  // null (see playAt).
  function scheduled(at, anyway, holdMs, start) {
    const c = context();
    if (!c) return null;
    try {
      resume(c);
      const t0 = audioTime(c, at, anyway);
      if (t0 === null) return null;
      const sources = start(c, t0);
      busyTill(Math.max(at, now()) + holdMs);
      return handle(c, sources, t0, report);
    } catch (error) {
      report('playback', error);
      return null;
    }
  }

  return {
    get available() {
      return !unavailable;
    },

    // The audio context, made on first need; null without sound. For decoding
    // the spoken cues' audio.
    context,

    // Creates the context ahead of any need and runs its output once for
    // WARM_UP_MS (the sound server's stream takes about a second to start the
    // first time; later resumes are quick), then leaves it suspended.
    prepare() {
      if (ctx !== null || unavailable) return;
      const c = context();
      if (!c) return;
      this.hold();
      this.play('warm');
      held = false;
      cancelRelease();
      releaseTimer = setTimer(suspendNow, WARM_UP_MS);
    },

    // Keeps the output running until release(); an inaudible constant signal
    // (not digital silence, which lets the stream stop) keeps it flowing.
    hold() {
      cancelRelease();
      held = true;
      const c = context();
      if (!c) return;
      try {
        resume(c);
        observe(c);
        if (keepAlive === null) {
          const source = c.createConstantSource();
          source.offset.value = 1e-5;
          source.connect(c.destination);
          source.start();
          keepAlive = source;
        }
      } catch (error) {
        report('start', error);
      }
    },

    // Lets the output stop once the sounds already started or scheduled have
    // played.
    release() {
      if (!held) return;
      held = false;
      cancelRelease();
      releaseTimer = setTimer(suspendNow, Math.max(0, busyUntil - now()));
    },

    // Starts a tone at once. Answers the context's state, 'none' without sound,
    // or 'failed'.
    play(kind) {
      const c = context();
      if (!c) return 'none';
      try {
        resume(c);
        startPattern(c, kind, c.currentTime);
        busyTill(now() + Math.max(patternMs(kind) + 100, TAIL_MS));
        return c.state;
      } catch (error) {
        report('playback', error);
        return 'failed';
      }
    },

    // Schedules a tone to start at `at` on the page's clock (ms, as `now`),
    // at once if that has passed. Answers a handle ({ at, cancel() }), or
    // null without sound, when it failed, or while the audio clock is not
    // steady yet (unless `anyway`: then as near `at` as it can).
    playAt(kind, at, { anyway = false } = {}) {
      const holdMs = Math.max(patternMs(kind) + 100, TAIL_MS);
      return scheduled(at, anyway, holdMs, (c, t0) => startPattern(c, kind, t0));
    },

    // The same for decoded audio (a spoken cue), at `gain`.
    playBufferAt(buffer, at, { gain = 1, anyway = false } = {}) {
      return scheduled(at, anyway, buffer.duration * 1000 + TAIL_MS, (c, t0) => {
        const source = c.createBufferSource();
        source.buffer = buffer;
        const level = c.createGain();
        level.gain.value = gain;
        source.connect(level).connect(c.destination);
        source.start(t0);
        return [source];
      });
    },
  };
}

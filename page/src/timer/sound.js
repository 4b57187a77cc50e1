// The timer's sounds: short synthesised tones (Web Audio, no sound files). One
// tone when an entry finishes, a rising pair when a cycle ends, a rising triad
// when the run ends, and a short low beep for each count-in second.
//
// Facts of this web view that shape it. Creating the audio context keeps the
// page's thread busy for about half a second, so it is created once at start-up,
// never on a click. The sound server's stream starts only once the context
// produces something other than silence, and then takes a second or more to
// settle; so at start-up the output runs for WARM_UP_MS with an inaudible signal
// and an inaudible tone. A running context costs a few percent of a core for as
// long as it runs, while a suspended one costs nothing and resumes in a few ms
// (its output is steady a second later); so the output is held running from
// WARM_LEAD_MS before a tone is due until TAIL_MS after the last one started,
// and suspended otherwise.
//
// Sound can fail (no audio device, a context that cannot be made, a node that
// throws): every failure is logged once and swallowed; timing never depends on it.

export const PATTERNS = {
  entry: [{ at: 0, freq: 880, dur: 0.18 }],
  cycle: [
    { at: 0, freq: 660, dur: 0.16 },
    { at: 0.2, freq: 990, dur: 0.26 },
  ],
  routine: [
    { at: 0, freq: 523.25, dur: 0.16 },
    { at: 0.2, freq: 659.25, dur: 0.16 },
    { at: 0.4, freq: 783.99, dur: 0.5 },
  ],
  beep: [{ at: 0, freq: 440, dur: 0.07, gain: 0.2 }],
  // Inaudible: runs the tone path once ahead of time, so the first real tone
  // does not pay for setting it up.
  warm: [{ at: 0, freq: 440, dur: 0.05, gain: 0.00002 }],
};

export const WARM_LEAD_MS = 3000;
export const TAIL_MS = 1200;
export const WARM_UP_MS = 3000;
const PEAK_GAIN = 0.3;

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

  function resume(c) {
    if (c.state !== 'running') Promise.resolve(c.resume()).catch((error) => report('start', error));
  }

  function suspendNow() {
    releaseTimer = null;
    if (held || ctx === null) return;
    try {
      if (keepAlive) keepAlive.stop();
    } catch (error) {
      report('stop', error);
    }
    keepAlive = null;
    try {
      // Also while it is still starting: a new context goes running on its own.
      if (ctx.state !== 'suspended' && ctx.state !== 'closed') {
        Promise.resolve(ctx.suspend()).catch((error) => report('stop', error));
      }
    } catch (error) {
      report('stop', error);
    }
  }

  function cancelRelease() {
    if (releaseTimer !== null) clearTimer(releaseTimer);
    releaseTimer = null;
  }

  return {
    get available() {
      return !unavailable;
    },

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

    // Lets the output stop once the tones already started have sounded.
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
      const notes = PATTERNS[kind] ?? PATTERNS.entry;
      try {
        resume(c);
        const start = c.currentTime;
        for (const note of notes) {
          const osc = c.createOscillator();
          const gain = c.createGain();
          const t0 = start + note.at;
          osc.type = 'sine';
          osc.frequency.value = note.freq;
          gain.gain.setValueAtTime(0.0001, t0);
          gain.gain.exponentialRampToValueAtTime(note.gain ?? PEAK_GAIN, t0 + 0.01);
          gain.gain.exponentialRampToValueAtTime(0.0001, t0 + note.dur);
          osc.connect(gain).connect(c.destination);
          osc.start(t0);
          osc.stop(t0 + note.dur + 0.02);
        }
        const length = Math.max(...notes.map((n) => n.at + n.dur)) * 1000;
        busyUntil = Math.max(busyUntil, now() + Math.max(length + 100, TAIL_MS));
        if (!held) {
          cancelRelease();
          releaseTimer = setTimer(suspendNow, busyUntil - now());
        }
        return c.state;
      } catch (error) {
        report('playback', error);
        return 'failed';
      }
    },
  };
}

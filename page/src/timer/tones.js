// The timer's tones: each a short pattern of sine notes (Web Audio, no sound
// files), started on the audio clock by sound.js, and the handle that
// cancels sounds not yet started.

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

const PEAK_GAIN = 0.3;

// How long a pattern sounds, in ms.
export const patternMs = (kind) => {
  const notes = PATTERNS[kind] ?? PATTERNS.entry;
  return Math.max(...notes.map((n) => n.at + n.dur)) * 1000;
};

// Starts `kind`'s notes at `t0` (audio clock) on `c`; answers the oscillators.
export function startPattern(c, kind, t0) {
  const notes = PATTERNS[kind] ?? PATTERNS.entry;
  const sources = [];
  for (const note of notes) {
    const osc = c.createOscillator();
    const gain = c.createGain();
    const start = t0 + note.at;
    osc.type = 'sine';
    osc.frequency.value = note.freq;
    gain.gain.setValueAtTime(0.0001, start);
    gain.gain.exponentialRampToValueAtTime(note.gain ?? PEAK_GAIN, start + 0.01);
    gain.gain.exponentialRampToValueAtTime(0.0001, start + note.dur);
    osc.connect(gain).connect(c.destination);
    osc.start(start);
    osc.stop(start + note.dur + 0.02);
    sources.push(osc);
  }
  return sources;
}

// A handle on sources started at `t0` (audio clock): cancel() silences them
// if they have not started yet, and answers whether it did; `report(what,
// error)` logs a failure.
export function handle(c, sources, t0, report) {
  return {
    at: t0,
    cancel() {
      if (c.currentTime >= t0) return false;
      for (const source of sources) {
        try {
          source.stop();
          source.disconnect();
        } catch (error) {
          report('cancel', error);
        }
      }
      return true;
    },
  };
}

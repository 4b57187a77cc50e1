// Short synthesised tones (Web Audio, no sound files): one when an entry
// finishes, a rising pair when a cycle ends, a rising triad when the run ends.

const PATTERNS = {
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
};

const PEAK_GAIN = 0.3;
let context = null;

function audioContext() {
  if (context === null) {
    const Ctor = window.AudioContext || window.webkitAudioContext;
    if (!Ctor) return null;
    context = new Ctor();
  }
  return context;
}

// Creates or wakes the audio context; called from a click so that a strict
// autoplay policy still lets the later tones sound.
export function primeAudio() {
  const ctx = audioContext();
  if (ctx && ctx.state === 'suspended') ctx.resume().catch(() => {});
}

// Starts a tone at once; answers the audio context's state for diagnostics.
export function playTone(kind) {
  const ctx = audioContext();
  if (!ctx) return 'none';
  if (ctx.state === 'suspended') ctx.resume().catch(() => {});
  const start = ctx.currentTime;
  for (const note of PATTERNS[kind] ?? PATTERNS.entry) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    const t0 = start + note.at;
    osc.type = 'sine';
    osc.frequency.value = note.freq;
    gain.gain.setValueAtTime(0.0001, t0);
    gain.gain.exponentialRampToValueAtTime(PEAK_GAIN, t0 + 0.01);
    gain.gain.exponentialRampToValueAtTime(0.0001, t0 + note.dur);
    osc.connect(gain).connect(ctx.destination);
    osc.start(t0);
    osc.stop(t0 + note.dur + 0.02);
  }
  return ctx.state;
}

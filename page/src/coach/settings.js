// The spoken coach's setting, kept in local storage: what marks the changes
// ('tonos' the tones alone, 'voz' the voice alone, 'ambos' the tone and then
// the voice), the speaking rate (words per minute) and whether "Mitad" is said.
// `mode` is null until the person chooses one: the default then depends on
// whether a Spanish voice is installed.
import { keptSetting } from '../ground/keptSetting.js';

export const VOICE_KEY = 'corvane.voice';
export const MODES = ['tonos', 'voz', 'ambos'];
export const MIN_RATE = 120;
export const MAX_RATE = 260;
export const DEFAULT_VOICE = Object.freeze({ mode: null, rate: 170, half: true });

export function cleanVoice(value) {
  const v = value && typeof value === 'object' ? value : {};
  const rate = Number(v.rate);
  return {
    mode: MODES.includes(v.mode) ? v.mode : null,
    rate: Number.isFinite(rate)
      ? Math.min(MAX_RATE, Math.max(MIN_RATE, Math.round(rate)))
      : DEFAULT_VOICE.rate,
    half: typeof v.half === 'boolean' ? v.half : DEFAULT_VOICE.half,
  };
}

const kept = keptSetting(VOICE_KEY, cleanVoice, 'Voz: the setting could not be kept:');
export const readVoice = kept.read;
export const writeVoice = kept.write;

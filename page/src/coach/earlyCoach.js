import { readVoice } from './settings.js';

// What the spoken coach answers before it has come (the page's stand-in for
// it): the kept setting, no voice known yet, no phrase ready.
export function earlyCoach(storage) {
  return {
    get setting() {
      return this.voiceSetting();
    },
    get available() {
      return null;
    },
    voiceSetting() {
      const setting = readVoice(storage);
      return { ...setting, mode: setting.mode ?? 'tonos' };
    },
    mode() {
      return this.voiceSetting().mode;
    },
    half: () => readVoice(storage).half,
    audio: () => null,
    longestCueMs: () => 0,
  };
}

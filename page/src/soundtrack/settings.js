// How far the music goes down under the timer's tones: to `percent` of its
// volume, never below `floor` (both in percent of the device's volume). Kept
// in local storage: it suits this computer's speakers, like the remembered
// device. Dipping to 30 % keeps the music going without covering a beep; the
// floor of 10 keeps quiet music from vanishing.
import { keptSetting } from '../ground/keptSetting.js';

export const DIP_KEY = 'corvane.musicDip';
export const DEFAULT_DIP = Object.freeze({ percent: 30, floor: 10 });

const percentOr = (value, fallback) => {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n)
    ? Math.min(100, Math.max(0, Math.round(n)))
    : fallback;
};

// A setting from what was typed or stored: each value a whole percent from
// 0 to 100, the default where it is not a number.
export function cleanDip(value) {
  const v = value && typeof value === 'object' ? value : {};
  return {
    percent: percentOr(v.percent, DEFAULT_DIP.percent),
    floor: percentOr(v.floor, DEFAULT_DIP.floor),
  };
}

const kept = keptSetting(DIP_KEY, cleanDip, 'The music dip setting could not be kept:');
export const readDip = kept.read;
export const writeDip = kept.write;

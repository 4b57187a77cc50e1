// The spoken coach: the voice setting, and the routine's phrases synthesised
// ahead by the native side (eSpeak NG, `speak_phrases`) and decoded into the
// timer's audio context, so a cue starts on its moment, never when a
// synthesis happens to end (soundPlan.js schedules them).
//
// The phrases of the board are synthesised when the board or the cycles
// change (once typing has paused for PREPARE_DELAY_MS), at Play and as each
// cycle begins, only those not already decoded; a change of rate starts
// afresh. Only the running cycle's phrases and the next one's are kept: a
// decoded phrase takes about 0.2 MiB a second of speech, and a routine of 99
// cycles has a phrase for each. A phrase not ready at its moment is left
// unsaid, but for the one said at Play: the coach announces each synthesis
// that has come, and the timer then plans it, a little late.
//
// Answers the `voice` soundPlan.js reads ({ mode, half, audio }) and what the
// view needs (`setting`, `set`, `available`, `subscribe`, which the timer
// hears too).

import { createAnnouncer } from '../ground/announcer.js';
import { routinePhrases } from '../routine/part.js';
import { readVoice, writeVoice } from './settings.js';
import { t } from '../ground/i18n.js';

export const PREPARE_DELAY_MS = 400;
export const NOTE_NO_VOICE = t(
  'No hay una voz en español instalada (espeak-ng-data): la rutina se marca solo con tonos.',
);
const VOICES = ['es', 'es-419'];

function bytesOf(base64url) {
  const text = atob(
    base64url.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (base64url.length % 4)) % 4),
  );
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

// `decode(arrayBuffer)` answers a promise of the decoded audio (the timer's
// audio context); `tell(text)` says something once in the window.
export function createCoach({
  invoke,
  decode,
  storage,
  tell = () => {},
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (id) => clearTimeout(id),
}) {
  const { subscribe, announce } = createAnnouncer();
  let setting = readVoice(storage);
  let voices = null; // the installed Spanish voices, once known
  let cache = new Map(); // text -> decoded audio
  let asked = new Set(); // texts being synthesised
  let pending = null; // the delayed preparation
  let wanted = []; // the board's phrases

  const voiceName = () => (voices && voices.length > 0 ? voices[0] : null);

  function mode() {
    if (voices !== null && voices.length === 0) return 'tonos';
    if (setting.mode) return setting.mode;
    return voices && voices.length > 0 ? 'ambos' : 'tonos';
  }

  function synthesise() {
    pending = null;
    const voice = voiceName();
    if (!voice || mode() === 'tonos') return;
    const missing = wanted.filter((text) => !cache.has(text) && !asked.has(text));
    if (missing.length === 0) return;
    for (const text of missing) asked.add(text);
    const generation = cache;
    invoke('speak_phrases', { phrases: missing, voice, rate: setting.rate })
      .then((files) =>
        Promise.all(
          files.map((file, i) =>
            decode(bytesOf(file)).then((audio) => {
              if (generation === cache) cache.set(missing[i], audio);
            }),
          ),
        ),
      )
      .catch((error) => console.error('Voz: the phrases could not be synthesised:', error))
      .finally(() => {
        if (generation !== cache) return;
        for (const text of missing) asked.delete(text);
        // The timer plans a phrase wanted before it was ready (the one at Play).
        announce();
      });
  }

  return {
    subscribe,

    // Asks which voices are installed; says once when none is.
    start() {
      return invoke('speech_voices')
        .then((found) => (voices = VOICES.filter((v) => found.includes(v))))
        .catch((error) => {
          console.error('Voz:', error);
          voices = [];
        })
        .then(() => {
          if (voices.length === 0) tell(NOTE_NO_VOICE);
          announce();
          synthesise();
        });
    },

    get available() {
      return voices === null ? null : voices.length > 0;
    },
    get setting() {
      return { ...setting, mode: mode() };
    },

    set(change) {
      const before = setting;
      setting = writeVoice(storage, { ...setting, ...change });
      if (setting.rate !== before.rate) {
        cache = new Map();
        asked = new Set();
      }
      announce();
      this.routineChanged(null, null, { now: true });
    },

    // The board or its cycles changed, or `cycle` began (`now`: Play was
    // pressed, or a cycle began); null keeps the last board.
    routineChanged(entries, cycles, { now = false, cycle = 1 } = {}) {
      if (entries !== null) {
        wanted = routinePhrases(entries, cycles, {
          half: setting.half,
          from: cycle,
          to: cycle + 1,
        });
        const keep = new Set(wanted);
        for (const text of cache.keys()) if (!keep.has(text)) cache.delete(text);
      }
      if (pending !== null) clearTimer(pending);
      pending = null;
      if (now) synthesise();
      else pending = setTimer(synthesise, PREPARE_DELAY_MS);
    },

    // What soundPlan.js reads.
    mode,
    half: () => setting.half,
    audio: (text) => cache.get(text) ?? null,

    // The longest cue said after a finish, in ms (the music stays down for it).
    longestCueMs() {
      let longest = 0;
      for (const audio of cache.values()) longest = Math.max(longest, audio.duration * 1000);
      return longest;
    },
  };
}

// When the timer's sounds are heard, and starting each one ahead on the audio
// clock.
//
// A tick of the page can come late on a busy machine (tens of ms, at times
// hundreds); the audio thread starts a sound scheduled on its own clock on the
// sample. So every sound of the running entry (its count-in beeps, its finish
// tone, the spoken cue after it, "Mitad") is scheduled once it is LEAD_MS
// away: `nextWakeIn` tells the ticker when that is, `plan` schedules what has
// come that near. Each sound has a key naming it within the run (cycle,
// entry, what), so it is started once: the model's own event at the finish
// or beep then finds it scheduled and starts nothing, and starts it at once
// only when it was not (a page stalled past the moment, an entry of 0:00).
//
// Pause, Reset, a changed board or switch cancel the sounds not yet begun
// (`cancel`), which are planned again from the model's new state.
//
// `voice` is the spoken coach (or null): { mode() 'tonos' | 'voz' | 'ambos',
// half() whether "Mitad" is said, audio(text) its decoded audio or null when
// not ready }.

import { durationMs } from './fields.js';
import { patternMs } from './sound.js';
import { finishPhrase, HALF_PHRASE, saysHalf, startPhrase } from '../coach/phrases.js';

// How far ahead a sound is handed to the audio clock: more than a busy page's
// late tick, less than a person's reaction to Pause.
export const LEAD_MS = 500;
// A sound this much further than LEAD_MS away is planned now too, so a tick
// that comes a little early does not ask for another one right away.
export const SLACK_MS = 50;
// The spoken cue starts this long after the finish tone has sounded.
export const CUE_GAP_MS = 60;
// Keys of sounds this long past are forgotten.
const FORGET_MS = 60_000;

const cycleOf = (model) => (model.cycleCount ?? model.cyclesLeft) - model.cyclesLeft + 1;

function modeOf(voice) {
  return voice ? voice.mode() : 'tonos';
}

// The tone that marks the finish of entry `index`.
function finishTone(model, entries, index) {
  if (index + 1 < entries.length) return 'entry';
  return model.cyclesLeft === 1 ? 'routine' : 'cycle';
}

// How long after a finish its spoken cue starts.
function cueDelay(mode, tone) {
  return mode === 'ambos' ? patternMs(tone) + CUE_GAP_MS : 0;
}

// The sounds still to come in the running entry, each
// { key, inMs, tone } or { key, inMs, text }, `inMs` from now; none unless
// the routine runs.
export function upcomingSounds(model, entries, voice = null) {
  if (model.phase !== 'running' || model.stopwatch.isPaused) return [];
  if (model.cyclesLeft <= 0 || model.index >= entries.length) return [];
  const mode = modeOf(voice);
  const c = model.cyclesLeft;
  const i = model.index;
  const atMs = model.stopwatch.ms();
  const entryMs = durationMs(entries[i]);
  const dueMs = model.doneMs + entryMs;
  const out = [];
  const add = (key, whenMs, what) => {
    if (whenMs >= atMs) out.push({ key, inMs: whenMs - atMs, ...what });
  };
  const cycles = model.cycleCount ?? c;
  if (mode !== 'tonos' && i === 0 && model.doneMs === 0 && c === cycles && atMs < LEAD_MS) {
    add('start', atMs, { text: startPhrase(entries, cycles) });
  }
  if (model.countIn) {
    for (let k = 3; k >= 1; k -= 1) {
      const t = dueMs - k * 1000;
      if (t > model.doneMs && t > model.lastBeepMs) add(`b${c}:${i}:${k}`, t, { tone: 'beep' });
    }
  }
  if (mode !== 'tonos' && voice.half() && saysHalf(entries[i])) {
    add(`h${c}:${i}`, model.doneMs + entryMs / 2, { text: HALF_PHRASE });
  }
  const tone = finishTone(model, entries, i);
  if (mode !== 'voz') add(`t${c}:${i}`, dueMs, { tone });
  if (mode !== 'tonos') {
    const text = finishPhrase(entries, i, cycleOf(model), cycles);
    add(`v${c}:${i}`, dueMs + cueDelay(mode, tone), { text });
  }
  return out;
}

// `sound` is the timer's sound output (sound.js), `now` the page's clock.
export function createSoundPlan({ sound, voice = null, now = () => performance.now() }) {
  const scheduled = new Map(); // key -> { handle, at }
  // A sound output that cannot schedule (some tests' stand-ins) plays each
  // sound at its event, as it comes.
  const ahead = typeof sound.playAt === 'function';

  // Schedules one sound; `anyway` when it is due now, whether or not the
  // audio clock is steady yet. Answers whether it did.
  function start(key, item, at, anyway = false) {
    let handle;
    if (item.tone) handle = sound.playAt(item.tone, at, { anyway });
    else {
      const audio = voice?.audio(item.text);
      if (!audio) return false;
      handle = sound.playBufferAt(audio, at, { anyway });
    }
    if (handle === null) return false;
    scheduled.set(key, { handle, at });
    return true;
  }

  function forgetOld() {
    const t = now();
    for (const [key, { at }] of scheduled) if (t - at > FORGET_MS) scheduled.delete(key);
  }

  return {
    // Schedules each sound that has come within LEAD_MS (+ SLACK_MS).
    plan(model, entries) {
      if (!ahead) return;
      forgetOld();
      const t = now();
      for (const item of upcomingSounds(model, entries, voice)) {
        if (item.inMs > LEAD_MS + SLACK_MS || scheduled.has(item.key)) continue;
        start(item.key, item, t + item.inMs, item.inMs <= 0);
      }
    },

    // How long until the next sound comes within LEAD_MS; null when none will.
    nextWakeIn(model, entries) {
      if (!ahead) return null;
      let wait = null;
      for (const item of upcomingSounds(model, entries, voice)) {
        if (item.inMs <= LEAD_MS + SLACK_MS || scheduled.has(item.key)) continue;
        wait = Math.min(wait ?? Infinity, item.inMs - LEAD_MS);
      }
      return wait;
    },

    // How long until the next sound not yet scheduled is heard; null when none.
    nextSoundIn(model, entries) {
      let next = null;
      for (const item of upcomingSounds(model, entries, voice)) {
        if (!scheduled.has(item.key)) next = Math.min(next ?? Infinity, item.inMs);
      }
      return next;
    },

    // The model's finish or beep `event` (just after its tick; the model has
    // moved on to the next entry): starts what was not scheduled for it.
    // Answers the sound's state for the timer's log: 'scheduled', 'none', or
    // what sound.play answered.
    onEvent(event, model, entries) {
      const c = model.cyclesLeft;
      const mode = modeOf(voice);
      if (event.type === 'beep') {
        const key = `b${c}:${event.index}:${event.left}`;
        if (scheduled.has(key)) return 'scheduled';
        scheduled.set(key, { handle: null, at: now() });
        return sound.play('beep');
      }
      if (event.type !== 'entry') return undefined;
      let answer = 'none';
      const toneKey = `t${c}:${event.index}`;
      if (mode !== 'voz') {
        if (scheduled.has(toneKey)) answer = 'scheduled';
        else {
          scheduled.set(toneKey, { handle: null, at: now() });
          answer = sound.play(event.tone);
        }
      }
      const cueKey = `v${c}:${event.index}`;
      if (ahead && mode !== 'tonos' && !scheduled.has(cueKey)) {
        const cycles = model.cycleCount ?? c;
        const text = finishPhrase(entries, event.index, cycleOf(model), cycles);
        start(cueKey, { text }, now() + cueDelay(mode, event.tone), true);
      }
      return answer;
    },

    // Cancels every sound not yet begun; they are planned again.
    cancel() {
      for (const [key, { handle }] of scheduled) {
        if (handle && typeof handle.cancel === 'function' && handle.cancel()) scheduled.delete(key);
      }
    },

    // A new run: nothing of the last one is remembered.
    clear() {
      this.cancel();
      scheduled.clear();
    },
  };
}

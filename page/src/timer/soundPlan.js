// When the timer's sounds are heard, and starting each one ahead on the audio
// clock.
//
// A tick of the page can come late on a busy machine (tens of ms, at times
// hundreds); the audio thread starts a sound scheduled on its own clock on the
// sample. So every sound of the running entry (its count-in beeps, its finish
// tone, the spoken cue after it, "Mitad") is scheduled once it is LEAD_MS
// away: `nextWakeIn` tells the ticker when that is, `plan` schedules what has
// come that near. Each sound has a key naming it within the run (what,
// cycle, entry, moment), so it is started once: the model's own event at the
// finish or beep then finds it scheduled and starts nothing, and starts it at
// once only when it was not (a page stalled past the moment, a skip). When
// the running entry finishes and when its beeps come are the model's
// (`dueMs`, `beepTimes`, the gap between finishes), the same the tick goes by.
//
// Pause, Reset, Next, +30 s, Previous, a changed board or switch cancel the
// sounds not yet begun (`cancel`, on the runner's change), which are planned
// again from the model's new state: an extended entry's beeps, tone and the
// next entry's cue at their new moments, a restarted one's from its new
// start, a skipped one's tone at the skip and never at its old moment. A
// finish that has come keeps its tone and cue through that (the cue starts
// up to a second after the finish, when the model has moved on and plans
// only the next entry): a press, accepted or refused, just after a finish
// never silences what the finish says. Only a new run (`clear`) does.
//
// `voice` is the spoken coach (or null): { mode() 'tonos' | 'voz' | 'ambos',
// half() whether "Mitad" is said, audio(text) its decoded audio or null when
// not ready }.

import { durationMs } from '../routine/index.js';
import { MIN_FINISH_GAP_MS } from './model.js';
import { patternMs } from './sound.js';
import { finishPhrase, HALF_PHRASE, saysHalf, startPhrase } from '../routine/part.js';

// How far ahead a sound is handed to the audio clock: more than a busy page's
// late tick, less than a person's reaction to Pause.
export const LEAD_MS = 500;
// A sound this much further than LEAD_MS away is planned now too, so a tick
// that comes a little early does not ask for another one right away.
export const SLACK_MS = 50;
// The spoken cue starts this long after the finish tone has sounded.
export const CUE_GAP_MS = 60;
// The phrase said at Play may come this far into the run: a board or cycle
// count changed just before Play has it synthesised then, and it is said as
// it comes (the coach tells when), never later than this into the entry.
export const START_LATE_MS = 2000;
// A finish tone or cue of the same entry already planned this close to a new
// moment is that moment's sound. Next pressed just as the finish came: the
// audio clock may have begun the tone a few tens of ms before the page's
// clock reached the finish, so the skip's finish falls a little earlier than
// the tone that can no longer be cancelled.
export const SAME_FINISH_MS = 150;
// Keys of sounds this long past are forgotten.
const FORGET_MS = 60_000;

// The running cycle's number, counted from 1.
export const cycleOf = (model) => (model.cycleCount ?? model.cyclesLeft) - model.cyclesLeft + 1;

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

// A sound's key: what it is (t tone, v cue, b beep, h "Mitad"), the cycle
// (counted by the cycles left), the entry and how often Previous was taken,
// and its moment in the cycle's stopwatch time (for a tone or cue, the
// finish it follows). Next, +30 s and Previous move moments, so a sound at
// its new moment is a new sound, and one that has already begun at its old
// moment does not stand in for it. While paused the stopwatch stands still:
// Next, Previous, Next finish the same entry twice at the same moment, and
// only the count of Previous tells the second finish from the first.
const keyOf = (what, model, index, atMs) =>
  `${what}${model.cyclesLeft}:${index}.${model.restarts}@${Math.round(atMs)}`;

// The sounds still to come in the running entry, each
// { key, inMs, tone } or { key, inMs, text }, `inMs` from now; none unless
// the routine runs. Its start, finish and count-in beeps are the model's.
export function upcomingSounds(model, entries, voice = null) {
  if (model.phase !== 'running' || model.stopwatch.isPaused) return [];
  if (model.cyclesLeft <= 0 || model.index >= entries.length) return [];
  const mode = modeOf(voice);
  const c = model.cyclesLeft;
  const i = model.index;
  const atMs = model.stopwatch.ms();
  const { startMs } = model;
  const dueMs = model.dueMs(entries);
  // The finish comes on its own tick, at least MIN_FINISH_GAP_MS after the
  // last (an entry of 0:00, Next just after a finish): its tone too.
  const gapMs = model.lastFinishAt + MIN_FINISH_GAP_MS - model.now();
  const finishMs = Math.max(dueMs, atMs + gapMs);
  const out = [];
  const add = (key, whenMs, what) => {
    if (whenMs >= atMs) out.push({ key, inMs: whenMs - atMs, ...what });
  };
  const cycles = model.cycleCount ?? c;
  if (mode !== 'tonos' && i === 0 && startMs === 0 && c === cycles && atMs < START_LATE_MS) {
    add('start', atMs, { text: startPhrase(entries, cycles) });
  }
  for (const t of model.beepTimes(entries)) add(keyOf('b', model, i, t), t, { tone: 'beep' });
  if (mode !== 'tonos' && voice.half() && saysHalf(entries[i])) {
    const halfMs = startMs + durationMs(entries[i]) / 2;
    add(keyOf('h', model, i, halfMs), halfMs, { text: HALF_PHRASE });
  }
  const tone = finishTone(model, entries, i);
  if (mode !== 'voz') add(keyOf('t', model, i, dueMs), finishMs, { tone });
  if (mode !== 'tonos') {
    const text = finishPhrase(entries, i, cycleOf(model), cycles);
    add(keyOf('v', model, i, dueMs), finishMs + cueDelay(mode, tone), { text });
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
  // audio clock is steady yet; `kept` when its finish has come. Answers
  // whether it did.
  function start(key, item, at, anyway = false, kept = false) {
    let handle;
    if (item.tone) handle = sound.playAt(item.tone, at, { anyway });
    else {
      const audio = voice?.audio(item.text);
      if (!audio) return false;
      handle = sound.playBufferAt(audio, at, { anyway });
    }
    if (handle === null) return false;
    scheduled.set(key, { handle, at, kept });
    return true;
  }

  // The sound `key`, heard at `at` (page clock), as planned; null when it is not.
  function planned(key, at) {
    if (scheduled.has(key)) return scheduled.get(key);
    if (key[0] !== 't' && key[0] !== 'v') return null;
    const entry = key.slice(0, key.indexOf('@') + 1);
    for (const [other, s] of scheduled) {
      if (other.startsWith(entry) && Math.abs(s.at - at) < SAME_FINISH_MS) return s;
    }
    return null;
  }
  const covered = (key, at) => planned(key, at) !== null;

  // Cancels the sounds not yet begun, but for those of a finish that has come
  // unless `all`.
  function cancel(all) {
    for (const [key, { handle, kept }] of scheduled) {
      if (kept && !all) continue;
      if (handle && typeof handle.cancel === 'function' && handle.cancel()) scheduled.delete(key);
    }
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
        if (item.inMs > LEAD_MS + SLACK_MS || covered(item.key, t + item.inMs)) continue;
        start(item.key, item, t + item.inMs, item.inMs <= 0);
      }
    },

    // How long until the next sound comes within LEAD_MS; null when none will.
    nextWakeIn(model, entries) {
      if (!ahead) return null;
      let wait = null;
      const t = now();
      for (const item of upcomingSounds(model, entries, voice)) {
        if (item.inMs <= LEAD_MS + SLACK_MS || covered(item.key, t + item.inMs)) continue;
        wait = Math.min(wait ?? Infinity, item.inMs - LEAD_MS);
      }
      return wait;
    },

    // How long until the next sound not yet scheduled is heard; null when none.
    nextSoundIn(model, entries) {
      let next = null;
      const t = now();
      for (const item of upcomingSounds(model, entries, voice)) {
        if (!covered(item.key, t + item.inMs)) next = Math.min(next ?? Infinity, item.inMs);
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
        const key = keyOf('b', model, event.index, event.beepMs);
        if (scheduled.has(key)) return 'scheduled';
        scheduled.set(key, { handle: null, at: now() });
        return sound.play('beep');
      }
      if (event.type !== 'entry') return undefined;
      let answer = 'none';
      const toneKey = keyOf('t', model, event.index, event.dueMs);
      if (mode !== 'voz') {
        const tone = planned(toneKey, now());
        if (tone) {
          tone.kept = true;
          answer = 'scheduled';
        } else {
          scheduled.set(toneKey, { handle: null, at: now(), kept: true });
          answer = sound.play(event.tone);
        }
      }
      const cueKey = keyOf('v', model, event.index, event.dueMs);
      const cueAt = now() + cueDelay(mode, event.tone);
      const cue = planned(cueKey, cueAt);
      if (cue) cue.kept = true;
      else if (ahead && mode !== 'tonos') {
        const cycles = model.cycleCount ?? c;
        const text = finishPhrase(entries, event.index, cycleOf(model), cycles);
        start(cueKey, { text }, cueAt, true, true);
      }
      return answer;
    },

    // Cancels every sound not yet begun but those of a finish that has come;
    // they are planned again.
    cancel: () => cancel(false),

    // A new run: nothing of the last one is heard or remembered.
    clear() {
      cancel(true);
      scheduled.clear();
    },
  };
}

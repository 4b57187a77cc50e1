// The moves within a run on the interval timer's model (model.js): Next, +30 s
// and Previous, and putting back a run a page loaded again had kept. Plain
// functions of the model, which calls them from its methods of the same names.
//
// Within a run the person may move through the routine: skip the running
// entry (it finishes now, with its tone, as if its time were up), give it 30 s
// more (this run only), restart it, or go back to the one before when it has
// only just started. The stopwatch never jumps: it keeps counting the time
// actually spent in the cycle, which is what the training log counts.
import { displayText } from '../stopwatch/index.js';
import { JUST_STARTED_MS } from './model.js';

// Next: the running entry finishes on the next tick, as if its time were up
// now (its tone, the next entry, a cycle end or the end). Answers
// { accepted } or { refused } when there is nothing to skip.
export function skip(model, entries) {
  if (!model.canMove(entries)) return { refused: true };
  const atMs = model.stopwatch.ms();
  model.extraMs = Math.min(model.extraMs, atMs - (model.dueMs(entries) - model.extraMs));
  model.skipped = true;
  return { accepted: true };
}

// +30 s: the running entry lasts `ms` longer, for this run only.
export function extend(model, entries, ms) {
  if (!model.canMove(entries)) return { refused: true };
  model.extraMs += ms;
  return { accepted: true };
}

// Previous: the running entry starts again from its full duration, or,
// within JUST_STARTED_MS of its start and with an entry before it in this
// cycle, that one does. The time already spent stays counted.
export function previous(model, entries) {
  if (!model.canMove(entries)) return { refused: true };
  const atMs = model.stopwatch.ms();
  if (atMs - model.startMs < JUST_STARTED_MS && model.index > 0) model.index -= 1;
  model.startMs = atMs;
  model.extraMs = 0;
  model.skipped = false;
  model.lastBeepMs = -Infinity;
  model.restarts += 1;
  model.display = displayText(atMs);
  return { accepted: true };
}

// Puts back, paused, a run that a page loaded again had kept (runRecord.js):
// `cyclesLeft` (the cycle it was in), the entry `index`, when it started
// (`startMs`) and what +30 s or Next changed (`extraMs`), and the time into
// the cycle (`atMs`), all as the model had them. Only a stopped timer takes
// it; answers whether it did.
export function restorePaused(model, { cyclesLeft, index, startMs, extraMs, atMs }, entries) {
  const whole = (n, max) => Number.isInteger(n) && n >= 0 && n <= max;
  const valid =
    model.phase === 'idle' &&
    whole(cyclesLeft, model.cycleCount ?? 0) &&
    cyclesLeft > 0 &&
    whole(index, entries.length) &&
    [startMs, extraMs, atMs].every(Number.isFinite) &&
    startMs >= 0 &&
    atMs >= startMs;
  if (!valid) return false;
  model.stopwatch.clear();
  model.stopwatch.start(atMs);
  model.stopwatch.pause();
  model.phase = 'paused';
  model.caption = 'Play';
  model.cyclesLeft = cyclesLeft;
  model.index = index;
  model.startMs = startMs;
  model.extraMs = extraMs;
  model.skipped = false;
  model.lastBeepMs = atMs; // the count-in beeps before the pause are not given again
  model.ticking = true;
  model.display = displayText(atMs);
  return true;
}

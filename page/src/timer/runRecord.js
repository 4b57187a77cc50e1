// A run kept across a reload of the page. When the page's process ends mid-run
// (a crash), the window loads the page again (web_process_crash.cpp on the
// native side, as `…#recovered=<ms>`: the moment the process ended). The page
// keeps a small record of a running or paused run in its session storage,
// which outlives the page's reload (one window: one run), and the page loaded
// again puts the run back, paused where it was, with a note. What the training
// log had counted of the run goes on with it, so the run is logged once, with
// the time trained before the reload.
//
// The record is written when the run's state changes: at every change the
// timer announces (a press, a finish, a cycle end, a pause for a sleep), never
// on the ticks in between. A running entry is counted on from the last write
// to the moment the page ended, but never past its own end (that would have
// been written).
//
//   { format: 1,
//     board: { entries: [{ name, minutes, seconds }], cycles },  the board it ran
//     cyclesLeft, index, startMs, extraMs, atMs,  the timer's run (model.js)
//     paused, at: ms since the epoch when written,
//     log: the training log's count of the run (routine/run.js), or null }

import { durationMs } from '../routine/index.js';
import { entryAndTimeLeft } from './title.js';
import { createRunTracker } from '../routine/part.js';
import { t } from '../ground/i18n.js';

export const RUN_RECORD_KEY = 'corvane.run';
const FORMAT = 1;
const RECOVERED = /^#recovered=(\d+)$/;

const boardOf = (entries, cycles) => ({
  entries: entries.map(({ name, minutes, seconds }) => ({
    name: String(name),
    minutes: String(minutes),
    seconds: String(seconds),
  })),
  cycles,
});

// The record of `model`'s run with the board `entries`, or null outside a run.
export function recordOf(model, entries, log, at) {
  if (model.phase !== 'running' && model.phase !== 'paused') return null;
  return {
    format: FORMAT,
    board: boardOf(entries, model.cycleCount),
    cyclesLeft: model.cyclesLeft,
    index: model.index,
    startMs: model.startMs,
    extraMs: model.extraMs,
    atMs: Math.round(model.stopwatch.ms()),
    paused: model.phase === 'paused',
    at,
    log,
  };
}

const finite = (n) => typeof n === 'number' && Number.isFinite(n);

function isLog(log) {
  return (
    log === null ||
    (typeof log === 'object' &&
      ['finished', 'cycles', 'activeMs', 'cycleMs'].every((k) => finite(log[k])))
  );
}

function storedText(storage) {
  try {
    return storage.getItem(RUN_RECORD_KEY);
  } catch {
    return null; // storage refused: nothing kept
  }
}

// The record kept in `storage`, or null when there is none or it cannot be read.
export function readRecord(storage) {
  let record;
  try {
    record = JSON.parse(storedText(storage) ?? 'null');
  } catch {
    return null;
  }
  const valid =
    record !== null &&
    typeof record === 'object' &&
    record.format === FORMAT &&
    Array.isArray(record.board?.entries) &&
    ['cyclesLeft', 'index', 'startMs', 'extraMs', 'atMs', 'at'].every((k) => finite(record[k])) &&
    typeof record.paused === 'boolean' &&
    isLog(record.log ?? null);
  return valid ? record : null;
}

// When the page's process ended, from the address the window loaded the page
// again with (`#recovered=<ms>`), or null for a page not loaded after a crash.
export function recoveredAt(hash) {
  const match = RECOVERED.exec(hash ?? '');
  return match ? Number(match[1]) : null;
}

// The time into the cycle when the page ended at `endedAt` (ms since the epoch).
function endedAtMs(record, entries, endedAt) {
  if (record.paused) return record.atMs;
  const ranOn = record.atMs + Math.max(0, endedAt - record.at);
  const entry = entries[record.index];
  if (!entry) return ranOn;
  const endMs = record.startMs + durationMs(entry) + record.extraMs;
  return Math.min(ranOn, Math.max(record.atMs, endMs - 1));
}

// Where to put the run back (IntervalTimer.restorePaused) on the board
// `entries` with `cycles` chosen, the page having ended at `endedAt`; null when
// the board is not the one the run had.
export function spotFor(record, entries, cycles, endedAt) {
  if (JSON.stringify(record.board) !== JSON.stringify(boardOf(entries, cycles))) return null;
  const { cyclesLeft, index, startMs, extraMs } = record;
  return {
    cyclesLeft,
    index,
    startMs,
    extraMs,
    atMs: endedAtMs(record, record.board.entries, endedAt),
  };
}

// What the note says about the reload, and about the run.
const WHY_CRASHED = () => t('La página dejó de funcionar y se volvió a cargar.');
const WHY_RELOADED = () => t('La página se volvió a cargar.');

function restoredText(current, entries) {
  if (!current) return t('La rutina sigue en pausa donde estaba.');
  return t('La rutina sigue en pausa donde estaba: {where}.', {
    where: entryAndTimeLeft(entries[current.index].name, current.leftMs),
  });
}

// Puts back the run an earlier page kept, then keeps the record of this page's
// runs. `timer` is the page's routine timer (routineTimer.js) with the board
// in place; `tracker()` the training log's follower of runs (routine/run.js);
// `recordRun(summary, board)` logs a run of `board`; `notes` the window's
// notes. Answers the function that stops keeping the record.
export function keepRun({
  timer,
  getEntries,
  tracker,
  recordRun,
  notes,
  storage,
  location,
  history,
  now = () => Date.now(),
  console = globalThis.console,
}) {
  const record = readRecord(storage);
  const endedAt = recoveredAt(location.hash);
  // The address is the page's own again: nothing else reads the mark.
  if (endedAt !== null)
    history.replaceState(history.state, '', location.pathname + location.search);
  const why = endedAt !== null ? WHY_CRASHED() : WHY_RELOADED();

  if (record) {
    const entries = getEntries();
    const spot = spotFor(record, entries, timer.model.cycleCount, endedAt ?? now());
    if (spot && timer.restorePaused(spot)) {
      if (record.log) tracker().restore(record.log);
      notes.show(`${why} ${restoredText(timer.model.current(entries), entries)}`, {
        title: t('Rutina en pausa'),
      });
    } else {
      // Not put back (the board is another, or a run began meanwhile): what
      // it had counted goes to the log now, as a run stopped there.
      if (record.log) {
        const lost = createRunTracker();
        lost.restore(record.log);
        const atMs = endedAtMs(record, record.board.entries, endedAt ?? now());
        recordRun(lost.reset(atMs), record.board);
      }
      notes.show(`${why} ${t('La rutina no se pudo retomar: el tablero ya no es el mismo.')}`);
    }
  } else if (endedAt !== null) {
    notes.show(why);
  }

  // Whatever is kept (a damaged record too) goes once no run is left.
  let kept = record !== null || storedText(storage) !== null;
  let queued = false;
  const write = () => {
    queued = false;
    const next = recordOf(timer.model, getEntries(), tracker().state(), now());
    try {
      if (next) storage.setItem(RUN_RECORD_KEY, JSON.stringify(next));
      else if (kept) storage.removeItem(RUN_RECORD_KEY);
      kept = next !== null;
    } catch (error) {
      console.error('The run could not be kept for a reload:', error);
    }
  };
  // After the announcing turn: the log's reactions to a tick or a press come
  // after the announcement and belong in the same record.
  const schedule = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(write);
  };
  schedule();
  return timer.subscribe(schedule);
}

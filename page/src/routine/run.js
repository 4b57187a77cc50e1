import { routineFor } from './routines.js';

// Follows one run of the interval timer from its events, so the log knows,
// when the run ends or is reset, how many entries finished, how many cycles
// were done and how long the person trained. Active time counts each
// finished cycle up to its last finish on the cycle's stopwatch, plus the time
// into the cycle that Reset stopped. The stopwatch counts the time actually
// spent: a skipped entry counts until the skip, one given +30 s its longer
// time, a restarted one both its runs (and it counts as finished each time).
export function createRunTracker() {
  let finished = 0;
  let cycles = 0;
  let activeMs = 0;
  let cycleMs = 0; // time into the current cycle up to its last finish
  let live = false; // a run has started and not been recorded

  function summary(ended, extraMs) {
    live = false;
    return { ended, finishedEntries: finished, cyclesDone: cycles, activeMs: activeMs + extraMs };
  }

  return {
    // What has been counted of the run so far, to carry it over a reload of
    // the page (runRecord.js); null when no run is being followed.
    state() {
      return live ? { finished, cycles, activeMs, cycleMs } : null;
    },

    // Follows on from `state()` as an earlier page left it.
    restore(state) {
      ({ finished, cycles, activeMs, cycleMs } = state);
      live = true;
    },

    // Play from a stopped timer: a new run.
    start() {
      finished = 0;
      cycles = 0;
      activeMs = 0;
      cycleMs = 0;
      live = true;
    },

    // The timer's events; answers the run's summary when it ended, else null.
    onEvent(event) {
      if (!live) return null;
      if (event.type === 'entry') {
        finished += 1;
        cycleMs = event.dueMs;
      } else if (event.type === 'cycle') {
        cycles += 1;
        activeMs += cycleMs;
        cycleMs = 0;
      } else if (event.type === 'routine') {
        return summary(true, 0);
      }
      return null;
    },

    // Reset with `cycleElapsedMs` on the stopwatch; answers the summary of a
    // run that was still going, else null (nothing ran, or it was recorded).
    reset(cycleElapsedMs) {
      if (!live) return null;
      return summary(false, Math.max(cycleMs, cycleElapsedMs));
    },
  };
}

// The name of the saved routine the board is, or null for a board of its own.
export function routineNameFor(routines, board) {
  return routineFor(routines, board)?.name ?? null;
}

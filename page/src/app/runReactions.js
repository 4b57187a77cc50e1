// What the page does with a run's presses and ticks once the timer's engine
// has come (this comes in the same chunk): says them in the live region,
// drives the routine's soundtrack, and records the run in the training log
// under the name of the saved routine the board matches, if any.
//
// `now` is the page root's view of the board when a reaction runs:
// { entries, timer (the timer's model), kept (the kept routines, or null) }.
import { createRunTracker, routineNameFor, snapshot } from '../routine/part.js';
import { keepRun, pressAnnouncement, tickAnnouncement } from '../timer/part.js';

// What the live region's run texts read from the timer (timer/runTexts.js).
const runState = (model, entries) => ({
  entries,
  cycles: model.cycleCount,
  current: model.current(entries),
});

export function createRunReactions({ say, soundtrack, coach, trainingLog, notes }) {
  const tracker = createRunTracker();

  // A run that ended or was reset goes to the log; `board` is the one it ran
  // on when that is not the board shown (a run carried over a reload).
  function record(summary, now, board = undefined) {
    if (!summary) return;
    const routine = routineNameFor(
      now.kept?.routines ?? [],
      board ?? snapshot(now.entries, now.timer.cycleCount, now.timer.countIn),
    );
    trainingLog.record({ ...summary, routine }).catch(() => {});
  }

  return {
    tracker,
    record,
    start: () => tracker.start(),
    reset: (cycleMs, now) => record(tracker.reset(cycleMs), now),
    press(action, fresh, now) {
      say(pressAnnouncement(action, fresh, runState(now.timer, now.entries)));
      if (action === 'play') soundtrack.play(fresh, fresh ? now.kept?.current()?.playlist : null);
      else if (action === 'pause') soundtrack.pause();
      else if (action === 'reset') soundtrack.reset();
    },
    // Puts back a run an earlier load of the page kept (timer/runRecord.js) on
    // `engine`, and keeps the record of this page's runs from then on; `now`
    // is the board as it was read, `getEntries()` the latest entries and
    // `getKept()` the kept routines. Answers the function that stops.
    keepRuns(engine, now, getEntries, getKept) {
      return keepRun({
        timer: engine,
        getEntries,
        tracker: () => tracker,
        recordRun: (summary, ran) => record(summary, { ...now, kept: getKept() }, ran),
        notes,
        storage: window.sessionStorage,
        location: window.location,
        history: window.history,
      });
    },
    tick(events, model, entries, now) {
      say(tickAnnouncement(events, runState(model, entries)));
      for (const event of events) record(tracker.onEvent(event), now);
      soundtrack.tick(events, {
        now: model.now(),
        leftMs: model.current(entries)?.leftMs ?? null,
        countIn: model.countIn,
        cueMs: coach.mode() === 'tonos' ? 0 : coach.longestCueMs(),
      });
    },
  };
}

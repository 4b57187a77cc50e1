// Drives an IntervalTimer from a ticker that wakes it exactly when there is
// something to do: the next finish or count-in beep, and, while the routine
// runs, every whole second of the stopwatch (when the time display, the window
// title's time left and the sound's warm-up are looked at again). Nothing
// ticks while paused, except a wake-up for work already due (an entry of 0:00,
// a cycle end).
//
// Each tick wakes the page and redraws something, and in this web view every
// drawn frame costs a share of a core; waking only when something is due keeps
// a running routine's cost small. A ticker is { start(), stop(), wakeIn(ms) }
// calling back `onTick` (see ticker.js); only stop and wakeIn are used here.
//
// `onTick(events)` runs after every tick with what happened (often nothing);
// `onChange()` after every accepted or refused press. A failure in either is
// logged and never stops the timing.

export function createRunner({
  timer,
  makeTicker,
  getEntries,
  onTick = () => {},
  onChange = () => {},
}) {
  const ticker = makeTicker(handleTick);

  function schedule() {
    if (!timer.ticking) {
      ticker.stop();
      return;
    }
    let wait = timer.nextDueIn(getEntries());
    if (timer.phase === 'running') wait = Math.min(wait ?? Infinity, timer.nextSecondIn());
    if (wait === null) ticker.stop();
    else ticker.wakeIn(Math.ceil(wait));
  }

  function report(callback, ...args) {
    try {
      callback(...args);
    } catch (error) {
      console.error('Timer listener failed:', error);
    }
  }

  function handleTick() {
    const events = timer.tick(getEntries());
    schedule();
    report(onTick, events);
  }

  function act(result) {
    if (result.accepted) schedule();
    report(onChange);
    return result;
  }

  return {
    pressFirst: () => act(timer.pressFirst(getEntries())),
    pressReset: () => act(timer.pressReset(getEntries())),
    // The board changed (a field typed): what is due may have moved.
    reschedule: () => schedule(),
    dispose: () => ticker.stop(),
  };
}

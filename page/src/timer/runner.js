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
// made by `makeTicker(onTick, onSleep)` (see ticker.js); only stop and wakeIn
// are used here.
//
// A machine that sleeps mid-run pauses the routine where the sleep began:
// the ticker reports a sleep it saw on waking, and `sleep(at)` is called when
// the desktop says it is about to sleep.
//
// `onTick(events)` runs after every tick with what happened (often nothing);
// `onChange()` after every accepted or refused press and every pause for a
// sleep; `onSleep({ at, sleptMs, asleep })` after such a pause. A failure in
// any is logged and never stops the timing.

export function createRunner({
  timer,
  makeTicker,
  getEntries,
  onTick = () => {},
  onChange = () => {},
  onSleep = () => {},
}) {
  const ticker = makeTicker(handleTick, handleSleep);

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

  // Pauses a running routine at the clock time `at`; answers whether it did.
  function sleep(at, details) {
    if (!timer.pauseAt(at)) return false;
    schedule();
    report(onChange);
    report(onSleep, { at, ...details });
    return true;
  }

  // The ticker woke after a sleep: the routine pauses at the tick before it.
  // A timer that was not running gets its tick as usual.
  function handleSleep({ at, sleptMs }) {
    if (!sleep(at, { sleptMs, asleep: false })) handleTick();
  }

  function act(result) {
    if (result.accepted) schedule();
    report(onChange);
    return result;
  }

  return {
    pressFirst: () => act(timer.pressFirst(getEntries())),
    pressReset: () => act(timer.pressReset(getEntries())),
    // Next, +30 s and Previous within a run (model.js); what is due moves.
    skip: () => act(timer.skip(getEntries())),
    extend: () => act(timer.extend(getEntries())),
    previous: () => act(timer.previous(getEntries())),
    // The board changed (a field typed): what is due may have moved.
    reschedule: () => schedule(),
    // The machine is about to sleep: pause now, as Pause would.
    sleep: (at = timer.now()) => sleep(at, { sleptMs: 0, asleep: true }),
    dispose: () => ticker.stop(),
  };
}

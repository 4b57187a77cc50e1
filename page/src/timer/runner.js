// Drives an IntervalTimer from a ticker: starts and stops the tick loop with the
// run, and asks the ticker for an extra wake-up at the exact moment the running
// entry comes due, so a finish is not left waiting for the next 50 ms step.
//
// A ticker is { start(), stop(), wakeIn(ms) } calling back `onTick` (see ticker.js).

import { TICK_MS } from './model.js';

export function createRunner({ timer, makeTicker, getEntries, onEvents = () => {}, onChange = () => {} }) {
  const ticker = makeTicker(handleTick);

  function schedule() {
    if (!timer.ticking) {
      ticker.stop();
      return;
    }
    ticker.start();
    const due = timer.nextDueIn(getEntries());
    if (due !== null && due < TICK_MS) ticker.wakeIn(Math.ceil(due));
  }

  function handleTick() {
    const events = timer.tick(getEntries());
    if (events.length > 0) onEvents(events);
    schedule();
    onChange();
  }

  function act(result) {
    if (result.accepted) schedule();
    onChange();
    return result;
  }

  return {
    pressFirst: () => act(timer.pressFirst(getEntries())),
    pressReset: () => act(timer.pressReset(getEntries())),
    dispose: () => ticker.stop(),
  };
}

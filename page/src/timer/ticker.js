// The timer's tick source. A page that is hidden or minimised has its own timers
// throttled to about one per second, but a dedicated worker's timers keep their
// period; so the 50 ms tick and the exact wake-ups run inside a small worker
// built from an inline script, and only their messages reach the page.
//
// The worker can fail: it may not be creatable, may fail to load or run (an
// `error` event), or may simply stop sending ticks. In each case the page's own
// timers take over at once, with what was running (the periodic tick, a pending
// wake-up) carried over, and the failure is logged. A watchdog on a page timer
// notices a ticker that went silent.
//
// A machine that suspends stops the monotonic clock (performance.now(), which
// the timer reads) while the wall clock (Date.now()) runs on. So each tick
// compares how far each clock moved since the last tick (or since the ticker
// was last asked to wake): the wall clock ahead by more than SLEEP_JUMP_MS
// means the machine slept in between, and `onSleep({ at, sleptMs })` runs
// instead of that tick, `at` being the monotonic time of the last tick
// before the sleep. The wall clock set back never counts; a wall clock set
// forward by hand looks like a sleep and pauses the routine, which is the
// safe side.

import { benchmarkSwitch } from './debug.js';

const WORKER_SOURCE = `
let interval = null;
let wake = null;
onmessage = (event) => {
  const m = event.data;
  if (m.cmd === 'start') {
    if (interval === null) interval = setInterval(() => postMessage(0), m.period);
  } else if (m.cmd === 'stop') {
    clearInterval(interval);
    clearTimeout(wake);
    interval = null;
    wake = null;
  } else if (m.cmd === 'wake') {
    clearTimeout(wake);
    wake = setTimeout(() => { wake = null; postMessage(1); }, m.ms);
  }
};
`;

export const WATCHDOG_MS = 1000;
// Wall clock ahead of the monotonic clock by more than this between two
// ticks (at most a second apart while a routine runs) is a sleep; clock
// slewing and a stalled page move both clocks alike.
export const SLEEP_JUMP_MS = 5000;

function defaultWorker() {
  const url = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
  return new Worker(url);
}

const pageClock = {
  now: () => performance.now(),
  wallNow: () => Date.now(),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
};

// `makeWorker` and `clock` stand in for the browser's in tests.
export function createTicker(
  onTick,
  { period = 50, makeWorker = defaultWorker, clock = pageClock, onSleep = null } = {},
) {
  let running = false; // the periodic tick is on
  let wakeAt = null; // clock time of the pending wake-up
  let lastTick = clock.now();
  let watchdog = null;
  let lastCheck = 0;
  let inner = null;
  let mark = null; // { mono, wall } when the page last ran a tick or asked for one

  // (A clock without a wall time, as in some tests, never sees a sleep.)
  const markNow = () => {
    const mono = clock.now();
    mark = { mono, wall: clock.wallNow ? clock.wallNow() : mono };
  };

  // Ticks that arrive when nothing is expected (sent just before a stop) are dropped.
  function tick() {
    const before = mark;
    markNow();
    lastTick = mark.mono;
    let due = running;
    if (wakeAt !== null && lastTick >= wakeAt - 1) {
      wakeAt = null;
      due = true;
    }
    const sleptMs = before ? mark.wall - before.wall - (mark.mono - before.mono) : 0;
    if (due && onSleep && sleptMs > SLEEP_JUMP_MS) onSleep({ at: before.mono, sleptMs });
    else if (due) onTick();
    watch();
  }

  function failOver(reason) {
    if (inner.kind === 'page') return;
    console.error('The timer worker failed, using page timers:', reason);
    inner.dispose();
    inner = pageTicker(tick, period, clock);
    if (running) inner.start();
    if (wakeAt !== null) inner.wakeIn(Math.max(0, wakeAt - clock.now()));
    else if (running) onTick();
    ticker.kind = inner.kind;
  }

  // Every WATCHDOG_MS while something is expected: no tick for that long (or a
  // wake-up that is that much overdue) means the ticker went silent. A watchdog
  // that itself ran late means the whole page was stalled; it judges nothing then.
  function check() {
    const now = clock.now();
    const stalled = now - lastCheck > 2 * WATCHDOG_MS;
    lastCheck = now;
    if (stalled) return;
    const silent = running && now - lastTick > WATCHDOG_MS;
    const overdue = wakeAt !== null && now - wakeAt > WATCHDOG_MS;
    if (silent || overdue)
      failOver(
        new Error('no tick for ' + Math.round(now - Math.max(lastTick, wakeAt ?? 0)) + ' ms'),
      );
  }

  function watch() {
    const wanted = running || wakeAt !== null;
    if (wanted && watchdog === null) {
      lastCheck = clock.now();
      watchdog = clock.setInterval(check, WATCHDOG_MS);
    } else if (!wanted && watchdog !== null) {
      clock.clearInterval(watchdog);
      watchdog = null;
    }
  }

  // The worker is made on first use (the first Play), not with the page.
  function ensure() {
    if (inner !== null) return;
    if (benchmarkSwitch() === 'page') {
      inner = pageTicker(tick, period, clock);
    } else {
      try {
        inner = workerTicker(tick, period, makeWorker, (reason) => failOver(reason));
      } catch (error) {
        console.error('The timer worker is unavailable, using page timers:', error);
        inner = pageTicker(tick, period, clock);
      }
    }
    ticker.kind = inner.kind;
  }

  const ticker = {
    kind: null, // 'worker' or 'page' once in use
    start() {
      if (running) return;
      ensure();
      running = true;
      lastTick = clock.now();
      markNow();
      inner.start();
      watch();
    },
    stop() {
      running = false;
      wakeAt = null;
      mark = null;
      inner?.stop();
      watch();
    },
    wakeIn(ms) {
      ensure();
      markNow();
      wakeAt = mark.mono + ms;
      inner.wakeIn(ms);
      watch();
    },
  };
  return ticker;
}

function workerTicker(onTick, period, makeWorker, onFailure) {
  const worker = makeWorker();
  let failed = false;
  const fail = (reason) => {
    if (failed) return;
    failed = true;
    onFailure(reason);
  };
  worker.onmessage = () => {
    if (!failed) onTick();
  };
  worker.onerror = (event) => {
    event?.preventDefault?.();
    fail(new Error(event?.message || 'the worker could not be loaded'));
  };
  const send = (message) => {
    try {
      worker.postMessage(message);
    } catch (error) {
      fail(error);
    }
  };
  return {
    kind: 'worker',
    start: () => send({ cmd: 'start', period }),
    stop: () => send({ cmd: 'stop' }),
    wakeIn: (ms) => send({ cmd: 'wake', ms }),
    dispose() {
      failed = true;
      try {
        worker.terminate();
      } catch {
        // already gone
      }
    },
  };
}

function pageTicker(onTick, period, clock) {
  let interval = null;
  let wake = null;
  return {
    kind: 'page',
    start() {
      if (interval === null) interval = clock.setInterval(onTick, period);
    },
    stop() {
      clock.clearInterval(interval);
      clock.clearTimeout(wake);
      interval = null;
      wake = null;
    },
    wakeIn(ms) {
      clock.clearTimeout(wake);
      wake = clock.setTimeout(() => {
        wake = null;
        onTick();
      }, ms);
    },
    dispose() {
      this.stop();
    },
  };
}

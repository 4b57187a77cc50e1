import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTicker, SLEEP_JUMP_MS, WATCHDOG_MS } from '../../page/src/timer/ticker.js';
import { createTimerLog } from '../../page/src/timer/debug.js';

// One fake clock for the page timers, and a fake worker that ticks on that
// clock while it works; `fail` fires its error event, `silence` stops it
// without a word. `t` is the monotonic clock; the wall clock runs with it,
// `wallAhead` ms ahead once the machine has slept (`sleep`).
function makeWorld() {
  const world = { t: 0, wallAhead: 0, timers: new Map(), nextId: 1, errors: [] };
  world.sleep = (ms) => {
    world.wallAhead += ms;
  };
  world.clock = {
    now: () => world.t,
    wallNow: () => 1_700_000_000_000 + world.t + world.wallAhead,
    setInterval: (fn, ms) => {
      const id = world.nextId++;
      world.timers.set(id, { fn, at: world.t + ms, every: ms });
      return id;
    },
    clearInterval: (id) => world.timers.delete(id),
    setTimeout: (fn, ms) => {
      const id = world.nextId++;
      world.timers.set(id, { fn, at: world.t + ms });
      return id;
    },
    clearTimeout: (id) => world.timers.delete(id),
  };
  world.makeWorker = () => {
    const worker = { interval: null, wake: null, silent: false, terminated: false };
    worker.postMessage = (m) => {
      if (m.cmd === 'start' && worker.interval === null)
        worker.interval = world.clock.setInterval(() => worker.send(), m.period);
      if (m.cmd === 'stop') {
        world.clock.clearInterval(worker.interval);
        world.clock.clearTimeout(worker.wake);
        worker.interval = null;
      }
      if (m.cmd === 'wake') {
        world.clock.clearTimeout(worker.wake);
        worker.wake = world.clock.setTimeout(() => worker.send(), m.ms);
      }
    };
    worker.send = () => {
      if (!worker.silent && !worker.terminated) worker.onmessage({ data: 0 });
    };
    worker.terminate = () => {
      worker.terminated = true;
    };
    worker.fail = () => {
      worker.silent = true;
      worker.onerror({ message: 'worker script failed to load', preventDefault() {} });
    };
    world.worker = worker;
    return worker;
  };
  world.advance = (until) => {
    for (;;) {
      const due = [...world.timers.entries()]
        .filter(([, x]) => x.at <= until)
        .sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      const [id, timer] = due;
      world.t = timer.at;
      if (timer.every) timer.at += timer.every;
      else world.timers.delete(id);
      timer.fn();
    }
    world.t = until;
  };
  return world;
}

function quietErrors(world, fn) {
  const real = console.error;
  console.error = (...args) => world.errors.push(args.map(String).join(' '));
  try {
    return fn();
  } finally {
    console.error = real;
  }
}

test('ticks keep coming when the worker fails: an error event, a silent worker, or none at all', () => {
  const cases = [
    { name: 'error event', breakIt: (w) => w.worker.fail(), message: /failed to load/ },
    {
      name: 'goes silent',
      breakIt: (w) => {
        w.worker.silent = true;
      },
      message: /no tick for/,
    },
    {
      name: 'cannot be made',
      makeWorker: () => {
        throw new Error('Worker is not allowed');
      },
      message: /unavailable/,
    },
  ];
  for (const { name, breakIt, makeWorker, message } of cases) {
    const world = makeWorld();
    const ticks = [];
    quietErrors(world, () => {
      const ticker = createTicker(() => ticks.push(world.t), {
        clock: world.clock,
        makeWorker: makeWorker ?? world.makeWorker,
      });
      ticker.start();
      world.advance(1000);
      if (breakIt) breakIt(world);
      const before = ticks.length;
      world.advance(5000);
      // After at most the watchdog's period, ticks come every 50 ms again.
      const late = ticks.filter((t) => t > 1000 + 2 * WATCHDOG_MS);
      assert.ok(
        late.length >= (5000 - 1000 - 2 * WATCHDOG_MS) / 50 - 1,
        `${name}: ${ticks.length - before} ticks after the failure`,
      );
      assert.equal(ticker.kind, 'page', name);
      ticker.stop();
      const stopped = ticks.length;
      world.advance(8000);
      assert.equal(ticks.length, stopped, `${name}: stop stops the page timers too`);
    });
    assert.equal(world.errors.length, 1, `${name}: one logged failure`);
    assert.match(world.errors[0], message);
  }
});

test('a wake-up pending when the worker fails still comes, on time', () => {
  const world = makeWorld();
  const ticks = [];
  quietErrors(world, () => {
    const ticker = createTicker(() => ticks.push(world.t), {
      clock: world.clock,
      makeWorker: world.makeWorker,
    });
    ticker.wakeIn(300); // paused with something due: no periodic tick
    world.advance(100);
    world.worker.fail();
    world.advance(2000);
  });
  assert.deepEqual(ticks, [300]);
});

test('ticks that arrive after stop are dropped; a paused ticker only wakes when asked', () => {
  const world = makeWorld();
  const ticks = [];
  const ticker = createTicker(() => ticks.push(world.t), {
    clock: world.clock,
    makeWorker: world.makeWorker,
  });
  ticker.start();
  world.advance(120);
  assert.deepEqual(ticks, [50, 100]);
  ticker.stop();
  world.worker.send(); // was already on its way
  assert.deepEqual(ticks, [50, 100]);
  ticker.wakeIn(40);
  world.worker.send(); // an interval tick in flight, before the wake-up is due
  world.advance(1000);
  assert.deepEqual(ticks, [50, 100, 160]);
  assert.equal(world.errors.length, 0);
});

test('the benchmark switches exist only under automation', () => {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  const savedWindow = globalThis.window;
  globalThis.window = {
    localStorage: { getItem: (key) => (key === 'corvane.ticker' ? 'page' : null) },
  };
  globalThis.document = { hidden: false };
  const setNavigator = (value) =>
    Object.defineProperty(globalThis, 'navigator', { value, configurable: true, writable: true });
  try {
    for (const [webdriver, kind, logged] of [
      [undefined, 'worker', false],
      [false, 'worker', false],
      [true, 'page', true],
    ]) {
      setNavigator({ webdriver });
      const world = makeWorld();
      const ticker = createTicker(() => {}, { clock: world.clock, makeWorker: world.makeWorker });
      assert.equal(ticker.kind, null, 'nothing made before first use');
      ticker.wakeIn(10);
      assert.equal(ticker.kind, kind, `webdriver ${webdriver}`);
      delete globalThis.window.corvaneTimerLog;
      createTimerLog(() => ticker.kind).record({ type: 'entry' });
      assert.equal(
        'corvaneTimerLog' in globalThis.window,
        logged,
        `webdriver ${webdriver}: timer log`,
      );
    }
  } finally {
    if (saved) Object.defineProperty(globalThis, 'navigator', saved);
    else delete globalThis.navigator;
    globalThis.window = savedWindow;
    delete globalThis.document;
  }
});

test('a wall clock that ran ahead of the monotonic one between two ticks is a sleep', () => {
  const HOUR = 3_600_000;
  const rows = [
    // [what happens between the ticks at 3 s and 4 s, sleeps seen, ticks]
    ['a night asleep', (w) => w.sleep(8 * HOUR), [[3000, 8 * HOUR]], [1000, 2000, 3000]],
    [
      'just over the bound',
      (w) => w.sleep(SLEEP_JUMP_MS + 1),
      [[3000, SLEEP_JUMP_MS + 1]],
      [1000, 2000, 3000],
    ],
    ['a clock slewed a little', (w) => w.sleep(SLEEP_JUMP_MS), [], [1000, 2000, 3000, 4000, 5000]],
    ['the clock set back', (w) => w.sleep(-HOUR), [], [1000, 2000, 3000, 4000, 5000]],
    [
      'asleep while stopped',
      (w, ticker) => {
        ticker.stop();
        w.sleep(HOUR);
        ticker.wakeIn(500);
      },
      [],
      [1000, 2000, 3000, 4000, 5000],
    ],
  ];
  for (const [name, between, sleeps, ticks] of rows) {
    const world = makeWorld();
    const seen = { sleeps: [], ticks: [] };
    const ticker = createTicker(
      () => {
        seen.ticks.push(world.t);
        ticker.wakeIn(1000);
      },
      {
        clock: world.clock,
        makeWorker: world.makeWorker,
        onSleep: ({ at, sleptMs }) => seen.sleeps.push([at, sleptMs]),
      },
    );
    ticker.wakeIn(1000);
    world.advance(3500);
    between(world, ticker);
    world.advance(5500);
    assert.deepEqual(seen, { sleeps, ticks }, name);
    assert.equal(world.errors.length, 0, name);
  }
});

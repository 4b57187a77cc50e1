import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Stopwatch, breakdown, displayText } from '../../page/src/stopwatch/stopwatch.js';

function fakeClock(start = 1000) {
  const clock = {
    t: start,
    now: () => clock.t,
    wait: (ms) => {
      clock.t += ms;
    },
  };
  return clock;
}

test('a fresh stopwatch is not started and reads zero', () => {
  const sw = new Stopwatch(fakeClock().now);
  assert.equal(sw.isStarted, false);
  assert.equal(sw.ms(), 0);
  assert.deepEqual(sw.time(), { ms: 0, s: 0, m: 0, h: 0, d: 0, totalMinutes: 0 });
});

// Each row: a script of operations and waits, and the elapsed time read at the end.
const scripts = [
  {
    name: 'pause holds, resume goes on',
    ops: ['start', 1500, 'pause', 2000, 'resume', 500],
    ms: 2000,
  },
  { name: 'pause before start changes nothing', ops: ['pause', 100, 'start', 300], ms: 300 },
  { name: 'resume while running changes nothing', ops: ['start', 200, 'resume', 300], ms: 500 },
  {
    name: 'start while running neither restarts nor resumes',
    ops: ['start', 400, 'start', 100],
    ms: 500,
  },
  {
    name: 'start while paused keeps it paused',
    ops: ['start', 400, 'pause', 'start', 100],
    ms: 400,
  },
  {
    name: 'start after stop begins again from zero',
    ops: ['start', 400, 'stop', 100, 'start', 50],
    ms: 50,
  },
  {
    name: 'paused then stopped keeps the paused value',
    ops: ['start', 700, 'pause', 100, 'stop', 100],
    ms: 700,
  },
  {
    name: 'resume after stop changes nothing',
    ops: ['start', 700, 'pause', 'stop', 'resume', 100],
    ms: 700,
  },
  { name: 'stop freezes the elapsed time', ops: ['start', 1000, 'stop', 5000], ms: 1000 },
  {
    name: 'a second stop moves the end time',
    ops: ['start', 1000, 'stop', 300, 'stop', 900],
    ms: 1300,
  },
  { name: 'clear forgets everything', ops: ['start', 1000, 'pause', 'clear', 100], ms: 0 },
];

for (const { name, ops, ms } of scripts) {
  test(`operations: ${name}`, () => {
    const clock = fakeClock();
    const sw = new Stopwatch(clock.now);
    for (const op of ops) {
      if (typeof op === 'number') clock.wait(op);
      else sw[op]();
    }
    assert.equal(sw.ms(), ms);
  });
}

test('breakdowns: minutes wrap at the hour, total minutes do not', () => {
  const rows = [
    [3_723_004, { ms: 4, s: 3, m: 2, h: 1, d: 0, totalMinutes: 62 }],
    [90_061_001, { ms: 1, s: 1, m: 1, h: 1, d: 1, totalMinutes: 1501 }],
    [3_600_000, { ms: 0, s: 0, m: 0, h: 1, d: 0, totalMinutes: 60 }],
    [59_999.9, { ms: 999, s: 59, m: 0, h: 0, d: 0, totalMinutes: 0 }],
  ];
  for (const [elapsed, parts] of rows) assert.deepEqual(breakdown(elapsed), parts, String(elapsed));
});

test('display text pads below ten and shows total minutes past the hour', () => {
  const rows = [
    [0, '00 : 00 : 00'],
    [65_007, '01 : 05 : 07'],
    [754_560, '12 : 34 : 560'],
    [50, '00 : 00 : 50'],
    [61 * 60_000 + 5_120, '61 : 05 : 120'],
    [100 * 60_000, '100 : 00 : 00'],
  ];
  for (const [elapsed, text] of rows) assert.equal(displayText(elapsed), text);
});

test('the default clock is monotonic: moving the wall clock does not shift a run', () => {
  const realNow = Date.now;
  const sw = new Stopwatch();
  sw.start();
  try {
    Date.now = () => realNow() + 3_600_000;
    assert.ok(sw.ms() < 1000, `elapsed ${sw.ms()} ms after a one-hour clock jump`);
  } finally {
    Date.now = realNow;
  }
});

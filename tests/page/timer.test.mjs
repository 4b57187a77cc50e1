import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  IntervalTimer,
  ALERT_EMPTY_FIELDS,
  RUNNING_BORDER,
  FINISHED_BORDER,
  IDLE_BORDER,
  MIN_FINISH_GAP_MS,
} from '../../page/src/timer/model.js';
import { createRunner } from '../../page/src/timer/runner.js';
import { parseCycleText, readInt } from '../../page/src/routine/fields.js';
import { windowTitle, titleFor, APP_NAME, sleepNoteText } from '../../page/src/timer/title.js';

// A fake event loop: one clock and the runner's wake-ups, each delivered
// `jitter` ms late (a busy page), so finishes are shown not to depend on exact
// delivery. Scheduled user actions run at given times.
function makeRig(entries, cycles, { jitter = 0, countIn = false } = {}) {
  const rig = { t: 0, entries, events: [], alerts: [], wakeAt: null, actions: [], ticks: 0 };
  const timer = new IntervalTimer({ now: () => rig.t, countIn });
  timer.setCycleText(String(cycles));
  rig.timer = timer;
  rig.runner = createRunner({
    timer,
    getEntries: () => rig.entries,
    makeTicker: (onTick, onSleep) => {
      rig.onTick = onTick;
      rig.onSleep = onSleep;
      return {
        start() {
          throw new Error('the runner needs no periodic tick');
        },
        stop() {
          rig.wakeAt = null;
        },
        wakeIn(ms) {
          rig.wakeAt = rig.t + ms + jitter;
        },
      };
    },
    onTick: (events) => {
      rig.ticks += 1;
      rig.events.push(
        ...events.map((e) => ({ ...e, t: rig.t, borders: timer.borders(rig.entries.length) })),
      );
    },
  });
  rig.press = (name) => {
    const r = name === 'reset' ? rig.runner.pressReset() : rig.runner.pressFirst();
    if (r.alert) rig.alerts.push(r.alert);
    return r;
  };
  rig.at = (t, fn) => {
    rig.actions.push({ t, fn });
    rig.actions.sort((a, b) => a.t - b.t);
  };
  // Runs the loop until `limit` ms or until nothing is scheduled.
  rig.runUntil = (limit = Infinity) => {
    for (;;) {
      const candidates = [rig.wakeAt, rig.actions[0]?.t].filter((x) => x != null);
      if (candidates.length === 0) {
        if (limit !== Infinity) rig.t = limit;
        break;
      }
      const next = Math.min(...candidates);
      if (next > limit) {
        rig.t = limit;
        break;
      }
      rig.t = next;
      if (rig.actions[0]?.t === next) {
        rig.actions.shift().fn();
        continue;
      }
      rig.wakeAt = null;
      rig.onTick();
    }
  };
  rig.finishes = () => rig.events.filter((e) => e.type === 'entry');
  return rig;
}

const entry = (minutes, seconds) => ({ minutes: String(minutes), seconds: String(seconds) });
const sec = (m, s) => (m * 60 + s) * 1000;

// Routines and the stopwatch times (within the cycle) at which their entries finish:
// the sum of the durations of the entry and all before it.
const routines = [
  { name: 'two of 0:40', entries: [entry(0, 40), entry(0, 40)], due: [sec(0, 40), sec(1, 20)] },
  {
    name: '0:40, 0:40, 0:10',
    entries: [entry(0, 40), entry(0, 40), entry(0, 10)],
    due: [sec(0, 40), sec(1, 20), sec(1, 30)],
  },
  { name: '1:30 then 0:30', entries: [entry(1, 30), entry(0, 30)], due: [sec(1, 30), sec(2, 0)] },
  { name: '0:30 then 1:00', entries: [entry(0, 30), entry(1, 0)], due: [sec(0, 30), sec(1, 30)] },
  { name: 'two of 1:00', entries: [entry(1, 0), entry(1, 0)], due: [sec(1, 0), sec(2, 0)] },
  { name: 'two of 40:00', entries: [entry(40, 0), entry(40, 0)], due: [sec(40, 0), sec(80, 0)] },
  { name: '0:75 typed above the maximum', entries: [entry(0, 75)], due: [sec(1, 15)] },
  { name: 'decimals read by integer part', entries: [entry('0.9', '2.7')], due: [sec(0, 2)] },
  {
    name: 'a 0:00 entry between others',
    entries: [entry(0, 5), entry(0, 0), entry(0, 5)],
    due: [sec(0, 5), sec(0, 5), sec(0, 10)],
  },
];

for (const { name, entries, due } of routines) {
  test(`finishing times: ${name}`, () => {
    for (const jitter of [0, 13]) {
      {
        const rig = makeRig(entries, 1, { jitter });
        rig.press('first');
        rig.runUntil();
        const finishes = rig.finishes();
        assert.deepEqual(
          finishes.map((f) => f.dueMs),
          due,
          'due times',
        );
        finishes.forEach((f, i) => {
          const late = f.atMs - f.dueMs;
          // A finish is as late as its wake-up, unless an earlier finish due at
          // the same instant holds it back by the minimum gap.
          const queued = due.slice(0, i).filter((d) => d === f.dueMs).length;
          const limit = jitter + queued * (MIN_FINISH_GAP_MS + jitter);
          assert.ok(
            late >= 0 && late <= limit,
            `${name} entry ${f.index} late by ${late} (jitter ${jitter})`,
          );
        });
        assert.equal(rig.timer.phase, 'finished');
      }
    }
  });
}

test('cycles: one 0:30 entry twice, counting down and ending finished', () => {
  const rig = makeRig([entry(0, 30)], 2);
  rig.press('first');
  assert.equal(rig.timer.cycleFieldValue, 2);
  assert.equal(rig.timer.cycleFieldEnabled, false);
  assert.deepEqual(rig.timer.borders(1), [RUNNING_BORDER]);
  rig.runUntil(sec(0, 30) + 1);
  assert.deepEqual(rig.events[0].borders, [FINISHED_BORDER], 'the finished entry turns green');
  assert.equal(rig.timer.cycleFieldValue, 1, 'the cycle field shows the cycles left');
  assert.equal(rig.timer.display, '00 : 00 : 00');
  assert.equal(rig.timer.caption, 'Pause', 'the first button keeps its caption across a cycle end');
  rig.runUntil();
  assert.deepEqual(
    rig.events.map((e) => e.type + (e.tone ? `:${e.tone}` : '')),
    ['entry:cycle', 'cycle', 'entry:routine', 'cycle', 'routine'],
  );
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [sec(0, 30), sec(1, 0)],
  );
  const { timer } = rig;
  assert.equal(timer.phase, 'finished');
  assert.equal(timer.cycleFieldValue, 0);
  assert.equal(timer.firstButtonEnabled(1), false);
  assert.equal(timer.buttonsEnabled(1), true, 'Reset stays available');
  assert.equal(timer.stopwatch.isStarted, false);
  assert.deepEqual(timer.borders(1), [IDLE_BORDER]);
  assert.equal(timer.display, '00 : 00 : 00');
});

test('a late cycle restart is not carried into the next cycles: finishes keep the run timing', () => {
  // 0:01 and 0:02 three times; every wake-up 37 ms late, the cycle restart's too.
  const rig = makeRig([entry(0, 1), entry(0, 2)], 3, { jitter: 37 });
  rig.press('first');
  rig.runUntil();
  const onTime = [1000, 3000, 4000, 6000, 7000, 9000];
  assert.deepEqual(
    rig.finishes().map((f, i) => Math.round(f.t - onTime[i])),
    onTime.map(() => 37),
    'each finish as late as its own wake-up, no more',
  );
  assert.deepEqual(
    rig.finishes().map((f) => f.dueMs),
    [1000, 3000, 1000, 3000, 1000, 3000],
    'due times within each cycle are unchanged',
  );
});

test('tones: entry, cycle end and routine end are told apart', () => {
  const rig = makeRig([entry(0, 1), entry(0, 1)], 2);
  rig.press('first');
  rig.runUntil();
  assert.deepEqual(
    rig.finishes().map((f) => f.tone),
    ['entry', 'cycle', 'entry', 'routine'],
  );
});

test('pause and resume: the cycle count holds and the paused time is not counted', () => {
  const rig = makeRig([entry(0, 10)], 3);
  rig.press('first');
  rig.at(sec(0, 15), () => {
    assert.equal(rig.timer.cycleFieldValue, 2);
    assert.equal(rig.press('first').accepted, true);
    assert.equal(rig.timer.caption, 'Play');
  });
  rig.at(sec(0, 45), () => {
    assert.equal(rig.timer.cycleFieldValue, 2, 'still 2 while paused');
    assert.equal(rig.timer.display, '00 : 05 : 00', 'the display shows the paused time');
    rig.press('first');
  });
  rig.runUntil();
  // Cycle 2 started at 10 s, ran 5 s, paused 30 s, so its entry ends at 50 s.
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [sec(0, 10), sec(0, 50), sec(1, 0)],
  );
  assert.equal(rig.timer.phase, 'finished');
});

test('a pause that comes as a cycle ends holds into the next cycle', () => {
  // The pause falls between the first entry's finish and the next (held back by
  // the minimum gap): the 0:00 entry and the cycle end still happen while
  // paused, but the next cycle waits for Play.
  const rig = makeRig([entry(0, 2), entry(0, 0)], 2);
  rig.press('first');
  rig.at(sec(0, 2) + 10, () => rig.press('first'));
  rig.runUntil(sec(0, 5));
  assert.deepEqual(
    rig.events.map((e) => e.type),
    ['entry', 'entry', 'cycle'],
  );
  assert.equal(rig.timer.cycleFieldValue, 1);
  assert.equal(rig.timer.stopwatch.isPaused, true);
  // The cycle ended at 2 s; the 10 ms run past it before the pause count in the new one.
  assert.equal(rig.timer.stopwatch.ms(), 10);
  assert.equal(rig.timer.caption, 'Play');
  rig.press('first');
  rig.runUntil();
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [sec(0, 2), sec(0, 2) + 50, sec(0, 7) - 10, sec(0, 7) + 40],
  );
  assert.equal(rig.timer.phase, 'finished');
});

test('Reset from running and from finished returns to idle', () => {
  for (const resetAt of [sec(0, 3), sec(0, 30)]) {
    const rig = makeRig([entry(0, 2), entry(0, 2)], 2);
    rig.press('first');
    rig.runUntil(resetAt);
    assert.equal(rig.press('reset').accepted, true);
    const { timer } = rig;
    assert.equal(timer.phase, 'idle');
    assert.equal(timer.display, '00:00:00');
    assert.equal(timer.caption, 'Play');
    assert.equal(timer.cycleFieldValue, 2, 'the cycle field shows the chosen count again');
    assert.equal(timer.cycleFieldEnabled, true);
    assert.equal(timer.firstButtonEnabled(2), true);
    assert.deepEqual(timer.borders(2), [IDLE_BORDER, IDLE_BORDER]);
    assert.equal(rig.wakeAt, null, 'the tick loop stopped');
    // A new run starts from zero.
    const before = rig.finishes().length;
    rig.press('first');
    rig.runUntil();
    assert.deepEqual(
      rig
        .finishes()
        .slice(before)
        .map((f) => f.t - resetAt),
      [sec(0, 2), sec(0, 4), sec(0, 6), sec(0, 8)],
    );
  }
});

test('empty fields refuse Play, Pause and Reset and change nothing', () => {
  const rig = makeRig([entry(0, 5), entry(1, '')], 2);
  assert.deepEqual(rig.press('first'), { alert: ALERT_EMPTY_FIELDS });
  assert.equal(rig.timer.phase, 'idle');
  assert.equal(rig.timer.caption, 'Play');
  assert.equal(rig.wakeAt, null);

  rig.entries = [entry(0, 5), entry(1, 0)];
  rig.press('first');
  rig.runUntil(sec(0, 1));
  rig.entries = [entry('', 5), entry(1, 0)];
  for (const button of ['first', 'reset']) {
    assert.deepEqual(rig.press(button), { alert: ALERT_EMPTY_FIELDS });
    assert.equal(rig.timer.phase, 'running');
    assert.equal(rig.timer.caption, 'Pause');
  }
  assert.equal(rig.alerts.length, 3);
});

test('a field emptied during a run counts as 0 and the routine goes on', () => {
  const rig = makeRig([entry(0, 5), entry(0, 5), entry(0, 5)], 1);
  rig.press('first');
  rig.at(sec(0, 2), () => {
    rig.entries = [entry(0, 5), entry('', ''), entry(0, 5)];
  });
  rig.at(sec(0, 7), () => {
    rig.entries = [entry(0, 5), entry(0, ''), entry(0, 5)];
  });
  rig.runUntil();
  // The emptied second entry finishes as soon as it is reached (one minimum gap
  // after the first); the third follows 5 s after the first.
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [sec(0, 5), sec(0, 5) + MIN_FINISH_GAP_MS, sec(0, 10)],
  );
  assert.equal(rig.timer.phase, 'finished');
});

test('typing during a run takes effect at the next tick', () => {
  const rig = makeRig([entry(0, 10)], 1);
  rig.press('first');
  rig.at(sec(0, 4), () => {
    rig.entries = [entry(0, 3)];
  });
  rig.runUntil();
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [sec(0, 4)],
  );
});

test('buttons are enabled only with a positive cycle count and at least one entry', () => {
  const timer = new IntervalTimer({ now: () => 0 });
  const rows = [
    ['0', 1, false],
    ['1', 0, false],
    ['', 1, false],
    ['3', 1, true],
  ];
  for (const [cycles, count, enabled] of rows) {
    timer.setCycleText(cycles);
    assert.equal(timer.buttonsEnabled(count), enabled, `cycles ${cycles}, ${count} entries`);
  }
});

test('field reads: integer part with sign; cycle field limited to 0..99', () => {
  assert.deepEqual(['2.9', '-3', '1e2', '', '  7 '].map(readInt), [2, -3, 1, NaN, 7]);
  assert.deepEqual(['150', '-4', '', '2.5', '99'].map(parseCycleText), [99, 0, null, 2, 99]);
});

test('finishes due at the same instant each get their own tick and tone, 50 ms apart', () => {
  const rows = [
    { entries: [entry(0, 5), entry(0, 0), entry(0, 5)], cycles: 1, at: [5000, 5050, 10000] },
    // A routine of 0:00 entries does not end at once: across the cycle end too.
    {
      entries: [entry(0, 0), entry(0, 0), entry(0, 0)],
      cycles: 2,
      at: [0, 50, 100, 150, 200, 250],
    },
    { entries: [entry(0, 3), entry(0, 0)], cycles: 2, at: [3000, 3050, 6000, 6050] },
  ];
  for (const { entries, cycles, at } of rows) {
    const rig = makeRig(entries, cycles);
    rig.press('first');
    rig.runUntil();
    const finishes = rig.finishes();
    assert.equal(finishes.length, entries.length * cycles, 'one finish event (and tone) per entry');
    const times = finishes.map((f) => f.t);
    for (let i = 1; i < times.length; i += 1)
      assert.ok(times[i] - times[i - 1] >= MIN_FINISH_GAP_MS, `gap ${times}`);
    // A later cycle counts from its last entry's due moment, though its restart
    // comes a tick after that entry's (held back) finish; compare loosely.
    times.forEach((t, i) =>
      assert.ok(t >= at[i] && t <= at[i] + 50, `finish ${i} at ${t}, expected ${at[i]} (${times})`),
    );
    assert.equal(rig.timer.phase, 'finished');
  }
});

test('count-in: a beep at 3, 2 and 1 s before each finish, only after the entry started', () => {
  const rows = [
    { name: 'one of 0:05', entries: [entry(0, 5)], beeps: [2000, 3000, 4000] },
    {
      name: 'short entries',
      entries: [entry(0, 2), entry(0, 1), entry(0, 4)],
      beeps: [1000, 4000, 5000, 6000],
    },
    { name: 'a minute', entries: [entry(1, 0)], beeps: [57000, 58000, 59000] },
    { name: '0:00 has none', entries: [entry(0, 0), entry(0, 2)], beeps: [1000] },
  ];
  for (const { name, entries, beeps } of rows) {
    const rig = makeRig(entries, 1, { countIn: true });
    rig.press('first');
    rig.runUntil();
    const got = rig.events.filter((e) => e.type === 'beep');
    assert.deepEqual(
      got.map((e) => e.t),
      beeps,
      name,
    );
    const lefts = got.map((e) => e.left);
    assert.ok(
      lefts.every((l) => [1, 2, 3].includes(l)),
      `${name}: ${lefts}`,
    );
    assert.equal(rig.finishes().length, entries.length);
  }
  const off = makeRig([entry(0, 5)], 1, { countIn: false });
  off.press('first');
  off.runUntil();
  assert.equal(off.events.filter((e) => e.type === 'beep').length, 0, 'switched off: no beeps');
});

test('count-in beeps stop during a pause and come on time after it', () => {
  const rig = makeRig([entry(0, 5)], 1, { countIn: true });
  rig.press('first');
  rig.at(2500, () => rig.press('first'));
  rig.at(10000, () => rig.press('first'));
  rig.runUntil();
  // 2000 before the pause; 3000 and 4000 of the stopwatch come 7.5 s later.
  assert.deepEqual(
    rig.events.filter((e) => e.type === 'beep').map((e) => e.t),
    [2000, 10500, 11500],
  );
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [12500],
  );
});

test('nothing ticks while paused; the display shows the paused time', () => {
  const rig = makeRig([entry(1, 0)], 1);
  rig.press('first');
  rig.runUntil(10020);
  // Running, it wakes once per whole second of the stopwatch, not every 50 ms.
  assert.ok(rig.ticks >= 10 && rig.ticks <= 11, `${rig.ticks} ticks in 10 s`);
  assert.equal(rig.timer.display, '00 : 10 : 00');
  rig.press('first');
  assert.equal(rig.timer.display, '00 : 10 : 20');
  const ticks = rig.ticks;
  rig.runUntil(70000);
  assert.equal(rig.ticks, ticks, 'no tick in a minute of pause');
  assert.equal(rig.wakeAt, null);
  rig.press('first');
  rig.runUntil();
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [sec(1, 0) + 59980],
  );
});

test('a sleep pauses a running routine where it began, as Pause would, and only a running one', () => {
  const entries = () => [
    { name: 'Plancha', ...entry(0, 30) },
    { name: 'Puente', ...entry(0, 30) },
  ];
  // The desktop says it is about to sleep: paused at once.
  let rig = makeRig(entries(), 1);
  rig.press('first');
  rig.runUntil(12_300);
  assert.equal(rig.runner.sleep(), true);
  assert.deepEqual([rig.timer.phase, rig.timer.caption, rig.wakeAt], ['paused', 'Play', null]);
  assert.equal(rig.timer.display, '00 : 12 : 300');
  assert.equal(
    sleepNoteText(rig.timer.current(rig.entries), rig.entries),
    'El equipo se suspendió durante la rutina: quedó en pausa en Plancha 0:18.',
  );
  assert.equal(rig.runner.sleep(), false, 'paused already: nothing more');
  rig.press('first');
  rig.runUntil();
  assert.deepEqual(
    rig.finishes().map((f) => f.t),
    [30_000, 60_000],
    'Play goes on from the pause',
  );
  assert.equal(rig.runner.sleep(), false, 'finished: nothing to pause');

  // The ticker saw the sleep on waking: paused at its last tick before it,
  // even where the clock went on counting while the machine slept.
  rig = makeRig(entries(), 1);
  rig.press('first');
  rig.runUntil(5000);
  rig.t = 5000 + 3_600_000;
  rig.onSleep({ at: 5000, sleptMs: 3_600_000 });
  assert.deepEqual([rig.timer.phase, rig.timer.stopwatch.ms()], ['paused', 5000]);
  rig.press('first');
  rig.runUntil();
  assert.equal(rig.finishes()[0].t, 5000 + 3_600_000 + 25_000);

  // A sleep seen while paused with work due is an ordinary tick.
  rig = makeRig([entry(0, 0), entry(0, 5)], 1);
  rig.press('first');
  rig.press('first');
  rig.onSleep({ at: 0, sleptMs: 3_600_000 });
  assert.equal(rig.finishes().length, 1);
  assert.equal(
    sleepNoteText(null, []),
    'El equipo se suspendió durante la rutina: quedó en pausa.',
  );
});

test('a listener that throws (a sound failure) never stops the timing', () => {
  const timer = new IntervalTimer({ now: () => rig.t, countIn: true });
  const rig = makeRig([entry(0, 1), entry(0, 2)], 2);
  timer.setCycleText('2');
  let onTick;
  let calls = 0;
  const ticker = { start() {}, stop() {}, wakeIn() {} };
  const errors = [];
  const realError = console.error;
  console.error = (...args) => errors.push(args.join(' '));
  try {
    const runner = createRunner({
      timer,
      getEntries: () => rig.entries,
      makeTicker: (fn) => {
        onTick = fn;
        return ticker;
      },
      onTick: () => {
        calls += 1;
        throw new Error('audio device gone');
      },
      onChange: () => {
        throw new Error('redraw failed');
      },
    });
    assert.equal(runner.pressFirst().accepted, true);
    for (rig.t = 0; rig.t <= 7000; rig.t += 50) onTick();
  } finally {
    console.error = realError;
  }
  assert.equal(timer.phase, 'finished');
  assert.ok(calls > 100);
  assert.ok(errors.length > 0 && errors.every((e) => /Timer listener failed/.test(e)));
});

test('window title: the running entry and its time left, else the app name', () => {
  const rows = [
    ['Sentadillas', 12000, 'Sentadillas 0:12 — Corvane'],
    ['Sentadillas', 11001, 'Sentadillas 0:12 — Corvane'],
    [' Plancha ', 0, 'Plancha 0:00 — Corvane'],
    ['Burpees', 65000, 'Burpees 1:05 — Corvane'],
    ['Burpees', 3600000 + 5000, 'Burpees 60:05 — Corvane'],
  ];
  for (const [name, left, title] of rows) assert.equal(windowTitle(name, left), title);

  const rig = makeRig(
    [
      { name: 'A', ...entry(0, 30) },
      { name: 'B', ...entry(0, 10) },
    ],
    1,
  );
  const title = () => titleFor(rig.timer.current(rig.entries), rig.entries);
  assert.equal(title(), APP_NAME, 'idle');
  rig.press('first');
  assert.equal(title(), 'A 0:30 — Corvane');
  rig.runUntil(sec(0, 31));
  assert.equal(title(), 'B 0:09 — Corvane');
  rig.press('first');
  assert.equal(title(), 'B 0:09 — Corvane', 'paused: still shown');
  rig.press('first');
  rig.runUntil();
  assert.equal(title(), APP_NAME, 'finished');
});

test('shortcuts: Space, R, N and + only when the keyboard is not busy elsewhere', async () => {
  const { shortcutFor } = await import('../../page/src/timer/shortcuts.js');
  const el = (tagName, type, extra = {}) => ({ tagName, type, ...extra });
  const body = el('BODY');
  const rows = [
    [{ key: ' ', target: body }, {}, 'first'],
    [{ key: 'Unidentified', code: 'Space', target: body }, {}, 'first'],
    [{ key: 'r', target: body }, {}, 'reset'],
    [{ key: 'R', target: body }, {}, 'reset'],
    [{ key: 'n', target: body }, {}, 'next'],
    [{ key: 'N', target: body, shiftKey: true }, {}, 'next'],
    [{ key: '+', target: body, shiftKey: true }, {}, 'extend'],
    [{ key: 'n', target: el('INPUT', 'number') }, {}, null],
    [{ key: '+', target: el('INPUT', 'number') }, {}, null],
    [{ key: 'n', target: el('BUTTON') }, {}, 'next'],
    [{ key: '+', target: body }, { dialogOpen: true }, null],
    [{ key: 'n', target: body, altKey: true }, {}, null],
    [{ key: 'x', target: body }, {}, null],
    [{ key: ' ', target: el('INPUT', 'number') }, {}, null],
    [{ key: 'r', target: el('INPUT', 'text') }, {}, null],
    [{ key: 'r', target: el('DIV', undefined, { isContentEditable: true }) }, {}, null],
    [{ key: ' ', target: el('BUTTON') }, {}, null],
    [{ key: ' ', target: el('INPUT', 'checkbox') }, {}, null],
    [{ key: 'r', target: el('BUTTON') }, {}, 'reset'],
    [{ key: 'r', target: el('INPUT', 'checkbox') }, {}, 'reset'],
    [{ key: ' ', target: body }, { dialogOpen: true }, null],
    [{ key: 'r', target: body, ctrlKey: true }, {}, null],
    [{ key: ' ', target: body, repeat: true }, {}, null],
  ];
  for (const [event, options, action] of rows) {
    assert.equal(shortcutFor(event, options), action, JSON.stringify({ ...event, ...options }));
  }
});

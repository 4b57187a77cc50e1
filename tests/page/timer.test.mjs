import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  IntervalTimer, ALERT_EMPTY_FIELDS, RUNNING_BORDER, FINISHED_BORDER, IDLE_BORDER,
} from '../../page/src/timer/model.js';
import { createRunner } from '../../page/src/timer/runner.js';
import { parseCycleText, readInt } from '../../page/src/timer/fields.js';

// A fake event loop: one clock, a 50 ms interval ticker (first tick `phase` ms
// after start, to show finishes do not depend on lucky alignment) and the
// runner's exact wake-ups. Scheduled user actions run at given times.
function makeRig(entries, cycles, { phase = 50, wake = true } = {}) {
  const rig = { t: 0, entries, events: [], alerts: [], interval: null, wakeAt: null, actions: [] };
  const timer = new IntervalTimer({ now: () => rig.t });
  timer.setCycleText(String(cycles));
  rig.timer = timer;
  rig.runner = createRunner({
    timer,
    getEntries: () => rig.entries,
    makeTicker: (onTick) => {
      rig.onTick = onTick;
      return {
        start() { if (rig.interval === null) rig.interval = rig.t + phase; },
        stop() { rig.interval = null; rig.wakeAt = null; },
        wakeIn(ms) { if (wake) rig.wakeAt = rig.t + ms; },
      };
    },
    onEvents: (events) => rig.events.push(...events.map((e) => ({
      ...e, t: rig.t, borders: timer.borders(rig.entries.length),
    }))),
  });
  rig.press = (name) => {
    const r = name === 'reset' ? rig.runner.pressReset() : rig.runner.pressFirst();
    if (r.alert) rig.alerts.push(r.alert);
    return r;
  };
  rig.at = (t, fn) => { rig.actions.push({ t, fn }); rig.actions.sort((a, b) => a.t - b.t); };
  // Runs the loop until `limit` ms or until nothing is scheduled.
  rig.runUntil = (limit = Infinity) => {
    for (;;) {
      const candidates = [rig.interval, rig.wakeAt, rig.actions[0]?.t].filter((x) => x != null);
      if (candidates.length === 0) { if (limit !== Infinity) rig.t = limit; break; }
      const next = Math.min(...candidates);
      if (next > limit) { rig.t = limit; break; }
      rig.t = next;
      if (rig.actions[0]?.t === next) { rig.actions.shift().fn(); continue; }
      if (rig.wakeAt === next) rig.wakeAt = null;
      if (rig.interval === next) rig.interval = next + 50;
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
  { name: '0:40, 0:40, 0:10', entries: [entry(0, 40), entry(0, 40), entry(0, 10)], due: [sec(0, 40), sec(1, 20), sec(1, 30)] },
  { name: '1:30 then 0:30', entries: [entry(1, 30), entry(0, 30)], due: [sec(1, 30), sec(2, 0)] },
  { name: '0:30 then 1:00', entries: [entry(0, 30), entry(1, 0)], due: [sec(0, 30), sec(1, 30)] },
  { name: 'two of 1:00', entries: [entry(1, 0), entry(1, 0)], due: [sec(1, 0), sec(2, 0)] },
  { name: 'two of 40:00', entries: [entry(40, 0), entry(40, 0)], due: [sec(40, 0), sec(80, 0)] },
  { name: '0:75 typed above the maximum', entries: [entry(0, 75)], due: [sec(1, 15)] },
  { name: 'decimals read by integer part', entries: [entry('0.9', '2.7')], due: [sec(0, 2)] },
  { name: 'a 0:00 entry between others', entries: [entry(0, 5), entry(0, 0), entry(0, 5)], due: [sec(0, 5), sec(0, 5), sec(0, 10)] },
];

for (const { name, entries, due } of routines) {
  test(`finishing times: ${name}`, () => {
    for (const phase of [50, 13]) {
      for (const wake of [true, false]) {
        const rig = makeRig(entries, 1, { phase, wake });
        rig.press('first');
        rig.runUntil();
        const finishes = rig.finishes();
        assert.deepEqual(finishes.map((f) => f.dueMs), due, 'due times');
        for (const f of finishes) {
          const late = f.atMs - f.dueMs;
          // With exact wake-ups a finish is on time; on the bare 50 ms tick it is
          // at most one tick late (plus one tick per 0:00 entry queued before it).
          assert.ok(late >= 0 && late <= (wake ? 0 : 100), `${name} entry ${f.index} late by ${late} (phase ${phase}, wake ${wake})`);
        }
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
  assert.deepEqual(rig.events.map((e) => e.type + (e.tone ? `:${e.tone}` : '')),
    ['entry:cycle', 'cycle', 'entry:routine', 'cycle', 'routine']);
  assert.deepEqual(rig.finishes().map((f) => f.t), [sec(0, 30), sec(1, 0)]);
  const { timer } = rig;
  assert.equal(timer.phase, 'finished');
  assert.equal(timer.cycleFieldValue, 0);
  assert.equal(timer.firstButtonEnabled(1), false);
  assert.equal(timer.buttonsEnabled(1), true, 'Reset stays available');
  assert.equal(timer.stopwatch.isStarted, false);
  assert.deepEqual(timer.borders(1), [IDLE_BORDER]);
  assert.equal(timer.display, '00 : 00 : 00');
});

test('tones: entry, cycle end and routine end are told apart', () => {
  const rig = makeRig([entry(0, 1), entry(0, 1)], 2);
  rig.press('first');
  rig.runUntil();
  assert.deepEqual(rig.finishes().map((f) => f.tone), ['entry', 'cycle', 'entry', 'routine']);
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
  assert.deepEqual(rig.finishes().map((f) => f.t), [sec(0, 10), sec(0, 50), sec(1, 0)]);
  assert.equal(rig.timer.phase, 'finished');
});

test('a pause that comes as a cycle ends holds into the next cycle', () => {
  // On the bare 50 ms tick, so the pause can fall between the first entry's finish
  // and the cycle end: the 0:00 entry and the cycle end still happen, but the next
  // cycle waits for Play.
  const rig = makeRig([entry(0, 2), entry(0, 0)], 2, { wake: false });
  rig.press('first');
  rig.at(sec(0, 2) + 10, () => rig.press('first'));
  rig.runUntil(sec(0, 5));
  assert.deepEqual(rig.events.map((e) => e.type), ['entry', 'entry', 'cycle']);
  assert.equal(rig.timer.cycleFieldValue, 1);
  assert.equal(rig.timer.stopwatch.isPaused, true);
  assert.equal(rig.timer.stopwatch.ms(), 0);
  assert.equal(rig.timer.caption, 'Play');
  rig.press('first');
  rig.runUntil();
  assert.deepEqual(rig.finishes().map((f) => f.t), [sec(0, 2), sec(0, 2) + 50, sec(0, 7), sec(0, 7) + 50]);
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
    assert.equal(rig.interval, null, 'the tick loop stopped');
    // A new run starts from zero.
    const before = rig.finishes().length;
    rig.press('first');
    rig.runUntil();
    assert.deepEqual(rig.finishes().slice(before).map((f) => f.t - resetAt), [sec(0, 2), sec(0, 4), sec(0, 6), sec(0, 8)]);
  }
});

test('empty fields refuse Play, Pause and Reset and change nothing', () => {
  const rig = makeRig([entry(0, 5), entry(1, '')], 2);
  assert.deepEqual(rig.press('first'), { alert: ALERT_EMPTY_FIELDS });
  assert.equal(rig.timer.phase, 'idle');
  assert.equal(rig.timer.caption, 'Play');
  assert.equal(rig.interval, null);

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
  rig.at(sec(0, 2), () => { rig.entries = [entry(0, 5), entry('', ''), entry(0, 5)]; });
  rig.at(sec(0, 7), () => { rig.entries = [entry(0, 5), entry(0, ''), entry(0, 5)]; });
  rig.runUntil();
  // The emptied second entry finishes as soon as it is reached; the third follows 5 s later.
  assert.deepEqual(rig.finishes().map((f) => f.t), [sec(0, 5), sec(0, 5), sec(0, 10)]);
  assert.equal(rig.timer.phase, 'finished');
});

test('typing during a run takes effect at the next tick', () => {
  const rig = makeRig([entry(0, 10)], 1);
  rig.press('first');
  rig.at(sec(0, 4), () => { rig.entries = [entry(0, 3)]; });
  rig.runUntil();
  assert.deepEqual(rig.finishes().map((f) => f.t), [sec(0, 4)]);
});

test('buttons are enabled only with a positive cycle count and at least one entry', () => {
  const timer = new IntervalTimer({ now: () => 0 });
  const rows = [['0', 1, false], ['1', 0, false], ['', 1, false], ['3', 1, true]];
  for (const [cycles, count, enabled] of rows) {
    timer.setCycleText(cycles);
    assert.equal(timer.buttonsEnabled(count), enabled, `cycles ${cycles}, ${count} entries`);
  }
});

test('field reads: integer part with sign; cycle field limited to 0..99', () => {
  assert.deepEqual(['2.9', '-3', '1e2', '', '  7 '].map(readInt), [2, -3, 1, NaN, 7]);
  assert.deepEqual(['150', '-4', '', '2.5', '99'].map(parseCycleText), [99, 0, null, 2, 99]);
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { createRunner } from '../../page/src/timer/runner.js';
import { createRunTracker } from '../../page/src/routine/run.js';
import { handTicker } from './timer_fakes.mjs';

// Next, +30 s and Previous on the timer's model, its runner and the training
// log's run tracker, on one hand-driven clock. `script` is a list of
// [clock ms, action]; the run goes on until nothing is due. Answers the
// finishes (entry index, clock time, whether skipped), the beeps and what the
// log got.
function run(seconds, cycles, script, { countIn = false, until = 10 * 60_000 } = {}) {
  const rig = { t: 0 };
  const entries = seconds.map((s, i) => ({ name: `E${i}`, minutes: '0', seconds: String(s) }));
  const timer = new IntervalTimer({ now: () => rig.t, countIn });
  timer.setCycleText(String(cycles));
  const tracker = createRunTracker();
  const seen = { finishes: [], beeps: [], logged: [], answers: [] };
  const note = (events) => {
    for (const event of events) {
      if (event.type === 'entry')
        seen.finishes.push([event.index, rig.t, ...(event.skipped ? ['skipped'] : [])]);
      if (event.type === 'beep') seen.beeps.push([event.index, event.left, rig.t]);
      const summary = tracker.onEvent(event);
      if (summary) seen.logged.push(summary);
    }
  };
  const runner = createRunner({
    timer,
    getEntries: () => entries,
    makeTicker: handTicker(rig),
    onTick: note,
  });
  const actions = {
    play: () => {
      if (timer.phase === 'idle') tracker.start();
      return runner.pressFirst();
    },
    pause: () => runner.pressFirst(),
    next: () => runner.skip(),
    extend: () => runner.extend(),
    previous: () => runner.previous(),
    reset: () => {
      const cycleMs = timer.stopwatch.ms();
      const answer = runner.pressReset();
      const summary = tracker.reset(cycleMs);
      if (summary) seen.logged.push(summary);
      return answer;
    },
    look: () => {
      const { leftMs, intoMs, lengthMs, index } = timer.current(entries);
      seen.answers.push({ index, leftMs, intoMs, lengthMs });
      return { accepted: true };
    },
  };
  for (const [at, action] of [[0, 'play'], ...script]) {
    rig.runUntil(at);
    const answer = actions[action]();
    if (!answer.accepted) seen.answers.push(`${action} refused at ${at}`);
  }
  rig.runUntil(until);
  seen.phase = timer.phase;
  return seen;
}

test('Next finishes the running entry now, with its tone; the log counts the time spent', () => {
  // 0:10 + 0:20, two cycles; Next 4 s into the first entry.
  const skipped = run([10, 20], 2, [[4_000, 'next']]);
  assert.deepEqual(skipped.finishes, [
    [0, 4_000, 'skipped'],
    [1, 24_000],
    [0, 34_000],
    [1, 54_000],
  ]);
  assert.deepEqual(skipped.logged, [
    { ended: true, finishedEntries: 4, cyclesDone: 2, activeMs: 54_000 },
  ]);

  // The last entry of the last cycle skipped: the run ends there.
  const last = run([10], 1, [[2_000, 'next']]);
  assert.deepEqual(last.logged, [
    { ended: true, finishedEntries: 1, cyclesDone: 1, activeMs: 2_000 },
  ]);
  assert.equal(last.phase, 'finished');

  // Skipped while paused: the next entry waits, paused, with its whole time.
  const paused = run([10, 20], 1, [
    [3_000, 'pause'],
    [5_000, 'next'],
    [10_000, 'play'],
  ]);
  assert.deepEqual(paused.finishes, [
    [0, 5_000, 'skipped'],
    [1, 30_000],
  ]);
  assert.deepEqual(paused.logged, [
    { ended: true, finishedEntries: 2, cyclesDone: 1, activeMs: 23_000 },
  ]);

  // Skipped and then reset: the reset run counts up to the reset.
  const reset = run([10, 20], 1, [
    [3_000, 'next'],
    [8_000, 'reset'],
  ]);
  assert.deepEqual(reset.logged, [
    { ended: false, finishedEntries: 1, cyclesDone: 0, activeMs: 8_000 },
  ]);
});

test('+30 s lengthens the running entry for this run only, count-in beeps included', () => {
  const seen = run(
    [5, 10],
    2,
    [
      [3_500, 'extend'],
      [3_600, 'look'],
    ],
    { countIn: true },
  );
  assert.deepEqual(seen.answers, [{ index: 0, leftMs: 31_400, intoMs: 3_600, lengthMs: 35_000 }]);
  // The beeps at 2 and 3 s were given; the entry then ends at 35 s, beeped at
  // 32, 33 and 34 s.
  assert.deepEqual(
    seen.beeps.filter(([index]) => index === 0).map(([, left, t]) => [left, t]),
    [
      [3, 2_000],
      [2, 3_000],
      [3, 32_000],
      [2, 33_000],
      [1, 34_000],
      [3, 47_000],
      [2, 48_000],
      [1, 49_000],
    ],
  );
  // The second cycle has the entries' own durations again.
  assert.deepEqual(seen.finishes, [
    [0, 35_000],
    [1, 45_000],
    [0, 50_000],
    [1, 60_000],
  ]);
  assert.deepEqual(seen.logged, [
    { ended: true, finishedEntries: 4, cyclesDone: 2, activeMs: 60_000 },
  ]);
});

test('Previous restarts the running entry, or goes back one when it has just started', () => {
  // 0:10 + 0:20: 5 s into the second entry it restarts (due at 35 s); 1 s
  // later, just started, Previous goes back to the first (16–26 s, then 26–46 s).
  const seen = run([10, 20], 1, [
    [15_000, 'previous'],
    [15_000, 'look'],
    [16_000, 'previous'],
    [16_500, 'look'],
  ]);
  assert.deepEqual(seen.answers, [
    { index: 1, leftMs: 20_000, intoMs: 0, lengthMs: 20_000 },
    { index: 0, leftMs: 9_500, intoMs: 500, lengthMs: 10_000 },
  ]);
  assert.deepEqual(seen.finishes, [
    [0, 10_000],
    [0, 26_000],
    [1, 46_000],
  ]);
  assert.deepEqual(seen.logged, [
    { ended: true, finishedEntries: 3, cyclesDone: 1, activeMs: 46_000 },
  ]);

  // The first entry, just started, has nothing before it: it restarts; an
  // extension is dropped with the restart.
  const first = run([10, 20], 1, [
    [1_000, 'extend'],
    [2_000, 'previous'],
  ]);
  assert.deepEqual(first.finishes, [
    [0, 12_000],
    [1, 32_000],
  ]);
});

test('Next, +30 s and Previous act only on a running or paused entry', () => {
  const rig = { t: 0 };
  const entries = [{ name: 'A', minutes: '0', seconds: '1' }];
  const timer = new IntervalTimer({ now: () => rig.t, countIn: false });
  timer.setCycleText('1');
  const runner = createRunner({ timer, getEntries: () => entries, makeTicker: handTicker(rig) });
  const moves = () => [runner.skip(), runner.extend(), runner.previous()].map((a) => !!a.accepted);
  assert.deepEqual(moves(), [false, false, false], 'idle');
  runner.pressFirst();
  rig.runUntil(100);
  runner.pressFirst();
  assert.deepEqual(moves(), [true, true, true], 'paused');
  runner.pressFirst();
  rig.runUntil(60_000);
  assert.equal(timer.phase, 'finished');
  assert.deepEqual(moves(), [false, false, false], 'finished');
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  NO_NAME,
  dailyMinutes,
  formatMinutes,
  lastSessions,
  makeRecord,
  parseLog,
  shouldRecord,
  toCsv,
  weekTotals,
} from '../../page/src/log/model.js';
import { createTrainingLog } from '../../page/src/log/store.js';
import { createRunTracker, routineNameFor } from '../../page/src/routine/run.js';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { createRunner } from '../../page/src/timer/runner.js';
import { createTicker } from '../../page/src/timer/ticker.js';
import { sleepNoteText } from '../../page/src/timer/title.js';
import { fakeClock } from './music_fakes.mjs';

// Local times, so the day and week rules are checked in the machine's zone.
const local = (y, m, d, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const rec = (at, minutes, routine = 'Piernas') =>
  makeRecord({ at, routine, finishedEntries: 3, cyclesDone: 1, activeMs: minutes * 60_000 });

test('which runs are recorded, and the record they give', () => {
  const cases = [
    [{ ended: true, finishedEntries: 0 }, true],
    [{ ended: false, finishedEntries: 1 }, true],
    [{ ended: false, finishedEntries: 0 }, false],
  ];
  for (const [run, expected] of cases)
    assert.equal(shouldRecord(run), expected, JSON.stringify(run));

  assert.deepEqual(
    makeRecord({
      at: Date.UTC(2026, 11, 16, 6),
      routine: '  ',
      finishedEntries: 4,
      cyclesDone: 2,
      activeMs: 61_600,
    }),
    { at: '2026-12-16T06:00:00.000Z', routine: NO_NAME, entries: 4, cycles: 2, activeSeconds: 62 },
  );
});

test('reading the log skips damaged lines and says which', () => {
  const good = JSON.stringify(rec(local(2026, 12, 1), 10));
  const text = [
    good,
    '{"at":"2026-12-0',
    '',
    '{"at":"x","routine":"a","entries":1,"cycles":1,"activeSeconds":1}',
    '[]',
    good,
    '{"at":"2026-12-02T10:00:00Z","routine":"a","entries":1.5,"cycles":1,"activeSeconds":1}',
  ].join('\n');
  const { records, damaged } = parseLog(text);
  assert.equal(records.length, 2);
  assert.deepEqual(damaged, [2, 4, 5, 7]);
  assert.deepEqual(parseLog(''), { records: [], damaged: [] });
});

test('chart days, weekly totals and the last sessions', () => {
  const now = local(2026, 12, 16, 18); // a Wednesday
  const records = [
    rec(local(2026, 12, 16, 7), 20), // today
    rec(local(2026, 12, 16, 19), 5), // later today
    rec(local(2026, 12, 14, 0, 1), 30), // Monday: this week
    rec(local(2026, 12, 13, 23, 59), 40), // Sunday: the week before
    rec(local(2026, 12, 7, 0, 0), 15), // Monday a week before
    rec(local(2026, 11, 18, 12), 60), // 28 days before today: outside the chart
  ];
  const days = dailyMinutes(records, now);
  assert.equal(days.length, 28);
  assert.deepEqual(days.at(-1), { day: '2026-12-16', minutes: 25 });
  assert.deepEqual(days.at(-3), { day: '2026-12-14', minutes: 30 });
  assert.equal(days[0].day, '2026-11-19');
  assert.equal(
    days.reduce((sum, d) => sum + d.minutes, 0),
    110,
  );

  assert.deepEqual(weekTotals(records, now), { thisWeek: 55, previousWeek: 55 });
  assert.deepEqual(
    lastSessions(records, 2).map((r) => r.activeSeconds),
    [300, 1200],
  );
  assert.equal(formatMinutes(0.2), '<1');
  assert.equal(formatMinutes(12.6), '13');
  assert.equal(formatMinutes(0), '0');
});

test('CSV: a header, local times, quoting, and no formulas from routine names', () => {
  const csv = toCsv([
    rec(local(2026, 12, 2, 9, 5), 12.5, 'Brazos, "fuerte"'),
    rec(local(2026, 12, 1, 18, 30), 1, '=HYPERLINK("x")'),
  ]);
  assert.equal(
    csv,
    'fecha,hora,rutina,entradas,ciclos,minutos activos\r\n' +
      '2026-12-01,18:30,"\'=HYPERLINK(""x"")",3,1,1.0\r\n' +
      '2026-12-02,09:05,"Brazos, ""fuerte""",3,1,12.5\r\n',
  );
});

test('the store appends each counted run and reports damaged lines when it loads', async () => {
  const calls = [];
  const errors = [];
  const log = createTrainingLog({
    now: () => Date.UTC(2026, 11, 16),
    console: { error: (...a) => errors.push(a.join(' ')) },
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      return cmd === 'read_training_log'
        ? `${JSON.stringify(rec(local(2026, 12, 1), 3))}\n{broken\n`
        : null;
    },
  });
  assert.equal((await log.load()).length, 1);
  assert.match(errors[0], /líneas dañadas \(2\)/);

  assert.equal(
    await log.record({ ended: false, finishedEntries: 0, cyclesDone: 0, activeMs: 5000 }),
    null,
  );
  const kept = await log.record({
    ended: true,
    routine: 'Core',
    finishedEntries: 2,
    cyclesDone: 1,
    activeMs: 90_000,
  });
  assert.equal(log.records.length, 2);
  assert.deepEqual(calls.at(-1), ['append_training_log', { record: JSON.stringify(kept) }]);
  assert.equal(JSON.parse(calls.at(-1)[1].record).routine, 'Core');
});

test('a run followed from the timer events: to its end, stopped by Reset, or reset again after its end', () => {
  const entry = (dueMs) => ({ type: 'entry', dueMs });
  const t = createRunTracker();
  assert.equal(t.reset(1000), null, 'nothing ran');

  // 0:10 + 0:20, two cycles, to the end.
  t.start();
  const events = [
    entry(10_000),
    entry(30_000),
    { type: 'cycle', cyclesLeft: 1 },
    entry(10_000),
    entry(30_000),
    { type: 'cycle', cyclesLeft: 0 },
    { type: 'routine' },
  ];
  const ends = events.map((e) => t.onEvent(e)).filter(Boolean);
  assert.deepEqual(ends, [{ ended: true, finishedEntries: 4, cyclesDone: 2, activeMs: 60_000 }]);
  assert.equal(t.reset(0), null, 'Reset after the end records nothing more');

  // Reset 5 s into the second entry of the second cycle.
  t.start();
  for (const e of events.slice(0, 4)) t.onEvent(e);
  assert.deepEqual(t.reset(15_000), {
    ended: false,
    finishedEntries: 3,
    cyclesDone: 1,
    activeMs: 45_000,
  });
  assert.equal(t.reset(0), null);
});

test('a run is named after the saved routine the board matches', () => {
  const board = (cycles, seconds = '10') => ({
    entries: [{ name: 'Sentadillas', minutes: '0', seconds }],
    cycles,
    countIn: true,
  });
  const routines = [
    { name: 'Piernas', ...board(3) },
    { name: 'Corto', ...board(1, '5') },
  ];
  assert.equal(routineNameFor(routines, board(3)), 'Piernas');
  assert.equal(routineNameFor(routines, { ...board(3), countIn: false }), 'Piernas');
  assert.equal(routineNameFor(routines, board(2)), null);
  assert.equal(routineNameFor(routines, board(1, '6')), null);
});

// The page's timer, ticker and run tracker on one fake clock: `clock.t` is
// the monotonic clock, which stops while the machine sleeps; the wall clock
// runs `wallAhead` ms ahead of it after a sleep.
async function sleepingRun(stop) {
  const clock = fakeClock(0);
  let wallAhead = 0;
  clock.wallNow = () => 1_700_000_000_000 + clock.t + wallAhead;
  const entries = [
    { name: 'Plancha', minutes: '0', seconds: '30' },
    { name: 'Sentadillas', minutes: '0', seconds: '30' },
  ];
  const timer = new IntervalTimer({ now: clock.now, countIn: false });
  timer.setCycleText('1');
  const tracker = createRunTracker();
  const seen = { logged: [], slept: [] };
  const runner = createRunner({
    timer,
    getEntries: () => entries,
    makeTicker: (onTick, onSleep) =>
      createTicker(onTick, {
        clock,
        onSleep,
        makeWorker: () => {
          throw new Error('no worker in this test');
        },
      }),
    onTick: (events) => {
      for (const event of events) {
        const summary = tracker.onEvent(event);
        if (summary) seen.logged.push(summary);
      }
    },
    onSleep: (info) => seen.slept.push(info),
  });
  const quiet = console.error;
  console.error = () => {};
  try {
    tracker.start();
    runner.pressFirst();
    await clock.advance(40_300); // the first entry finished at 30 s
    wallAhead += 8 * 3_600_000; // asleep for a night: the monotonic clock stands still
    await clock.advance(700); // awake again; the next tick is due at 41 s
    seen.phase = timer.phase;
    seen.elapsed = timer.stopwatch.ms();
    seen.note = sleepNoteText(timer.current(entries), entries);
    await clock.advance(120_000); // nothing runs on while paused
    seen.elapsedLater = timer.stopwatch.ms();
    await stop({ clock, runner, timer, tracker, seen });
  } finally {
    console.error = quiet;
  }
  return seen;
}

test('a run the machine slept through pauses at the tick before the sleep and logs no sleeping time', async () => {
  const reset = await sleepingRun(async ({ timer, tracker, seen }) => {
    seen.logged.push(tracker.reset(timer.stopwatch.ms()));
  });
  assert.deepEqual(
    reset.slept.map(({ at, sleptMs }) => [at, sleptMs]),
    [[40_000, 8 * 3_600_000]],
  );
  assert.deepEqual([reset.phase, reset.elapsed, reset.elapsedLater], ['paused', 40_000, 40_000]);
  assert.equal(
    reset.note,
    'El equipo se suspendió durante la rutina: quedó en pausa en Sentadillas 0:20.',
  );
  assert.deepEqual(reset.logged, [
    { ended: false, finishedEntries: 1, cyclesDone: 0, activeMs: 40_000 },
  ]);

  // Play goes on from there; the routine ends 20 s later with its own minute.
  const ended = await sleepingRun(async ({ clock, runner }) => {
    runner.pressFirst();
    await clock.advance(20_500);
  });
  assert.deepEqual(ended.logged, [
    { ended: true, finishedEntries: 2, cyclesDone: 1, activeMs: 60_000 },
  ]);
});
test('a session the file did not get is not shown, and the person is told; appends go out in order', async () => {
  const told = [];
  const sent = [];
  const answers = [];
  const log = createTrainingLog({
    console: { error: () => {} },
    tell: (text, { title }) => told.push([title, text]),
    invoke: (cmd, args) => {
      if (cmd === 'read_training_log') return Promise.resolve('');
      sent.push(JSON.parse(args.record).routine);
      return new Promise((resolve, reject) => answers.push({ resolve, reject }));
    },
  });
  await log.load();
  const run = (routine) => ({
    ended: true,
    routine,
    finishedEntries: 1,
    cyclesDone: 1,
    activeMs: 60_000,
  });
  const first = log.record(run('A'));
  const second = log.record(run('B'));
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(sent, ['A'], 'the second append waits for the first');
  assert.equal(log.records.length, 0, 'nothing shown before the file has it');
  answers.shift().reject('No space left on device (os error 28)');
  assert.equal(await first, null);
  await new Promise((r) => setTimeout(r, 0));
  answers.shift().resolve(null);
  assert.equal((await second).routine, 'B');
  assert.deepEqual(sent, ['A', 'B']);
  assert.deepEqual(
    log.records.map((r) => r.routine),
    ['B'],
  );
  assert.deepEqual(told, [
    [
      'Registro',
      'No se pudo guardar la sesión en el registro: No space left on device (os error 28)',
    ],
  ]);
});

test('damaged lines: a cut last line goes to the console only, others are told and left in the file', async () => {
  const good = JSON.stringify(rec(local(2026, 12, 1), 3));
  const rows = [
    [`${good}\n{"at":"2026-12`, 0],
    [
      `${good}\n{"at":"2026-12\n${good}\n`,
      1,
      'una línea que no se puede leer (2): se omite y queda en training-log.jsonl tal como está.',
    ],
    [
      `hola\n${good}\n[1]\n`,
      1,
      '2 líneas que no se pueden leer (1, 3): se omiten y quedan en training-log.jsonl tal como están.',
    ],
  ];
  for (const [text, notes, says] of rows) {
    const told = [];
    const log = createTrainingLog({
      console: { error: () => {} },
      tell: (t) => told.push(t),
      invoke: async () => text,
    });
    await log.load();
    assert.equal(told.length, notes, text);
    if (notes) assert.ok(told[0].endsWith(says), told[0]);
  }
});

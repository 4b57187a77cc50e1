import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRoutineTimer } from '../../page/src/timer/routineTimer.js';
import { createRunTracker } from '../../page/src/routine/run.js';
import { RUN_RECORD_KEY, keepRun, recoveredAt } from '../../page/src/timer/runRecord.js';
import { handTicker } from './timer_fakes.mjs';

// Session storage that outlives the pages of one window, counting its writes.
function makeSession() {
  const items = new Map();
  return {
    writes: 0,
    getItem: (key) => items.get(key) ?? null,
    setItem(key, value) {
      this.writes += 1;
      items.set(key, String(value));
    },
    removeItem: (key) => items.delete(key),
    has: (key) => items.has(key),
  };
}

const entry = (name, seconds) => ({ name, minutes: '0', seconds: String(seconds) });
const settle = () => new Promise((resolve) => setImmediate(resolve));

// One load of the page: the routine timer on a hand-driven clock, the log's
// follower of runs wired as the page's root wires it, the run kept in
// `session`. `wall` is the wall clock (ms since the epoch), `hash` the address's.
function loadPage(session, entries, { cycles = '1', wall, hash = '' } = {}) {
  const page = { t: 0, entries, logged: [], notes: [], replaced: [] };
  let tracker = null;
  page.tracker = () => (tracker ??= createRunTracker());
  const record = (summary, board) => summary && page.logged.push({ ...summary, board });
  const reactions = {
    onRunStart: () => page.tracker().start(),
    onRunReset: (cycleMs) => record(page.tracker().reset(cycleMs)),
    onTick: (events) => events.forEach((e) => record(page.tracker().onEvent(e))),
  };
  page.timer = createRoutineTimer({
    getEntries: () => page.entries,
    reactions: () => reactions,
    now: () => page.t,
    sound: { play: () => 'played', hold() {}, release() {}, prepare() {} },
    notifier: { handle() {}, clear() {} },
    makeTicker: handTicker(page),
    page: {
      hidden: () => false,
      setTitle() {},
      alert() {},
      keepAwake: async () => {},
      later: (fn) => fn(),
    },
  });
  page.timer.setCycleText(cycles);
  page.timer.setCountIn(false);
  page.stop = keepRun({
    timer: page.timer,
    getEntries: () => page.entries,
    tracker: page.tracker,
    recordRun: record,
    notes: { show: (text, { title } = {}) => page.notes.push({ title, text }) },
    storage: session,
    location: { hash, pathname: '/index.html', search: '' },
    history: { state: null, replaceState: (_, __, url) => page.replaced.push(url) },
    now: () => wall + page.t,
  });
  return page;
}

const board = () => [entry('Plancha', 5), entry('Sentadillas', 40)];

test('a run goes on paused after a reload, where it was, and is logged once with the time before', async () => {
  const session = makeSession();
  const first = loadPage(session, board(), { cycles: '2', wall: 1_000_000 });
  first.timer.pressFirst();
  first.runUntil(7_000); // Plancha done at 5 s, Sentadillas 2 s in
  await settle();
  assert.deepEqual(first.logged, []);
  // The process ends 2 s after the last write (Plancha's finish, at wall 1 005 000).
  const endedAt = 1_000_000 + 7_000;

  const second = loadPage(session, board(), {
    cycles: '2',
    wall: 2_000_000,
    hash: `#recovered=${endedAt}`,
  });
  await settle();
  const { model } = second.timer;
  assert.equal(model.phase, 'paused');
  assert.deepEqual(
    { index: model.index, cyclesLeft: model.cyclesLeft, atMs: model.stopwatch.ms() },
    { index: 1, cyclesLeft: 2, atMs: 7_000 },
  );
  assert.deepEqual(second.notes, [
    {
      title: 'Rutina en pausa',
      text: 'La página dejó de funcionar y se volvió a cargar. La rutina sigue en pausa donde estaba: Sentadillas 0:38.',
    },
  ]);
  assert.deepEqual(second.replaced, ['/index.html'], 'the mark leaves the address');
  assert.equal(JSON.parse(session.getItem(RUN_RECORD_KEY)).paused, true);

  // Play again, 3 s, Reset: one record of the whole run.
  second.timer.pressFirst();
  second.runUntil(3_000);
  second.timer.pressReset();
  await settle();
  assert.deepEqual(second.logged, [
    { ended: false, finishedEntries: 1, cyclesDone: 0, activeMs: 10_000, board: undefined },
  ]);
  assert.equal(session.has(RUN_RECORD_KEY), false, 'no run: no record');

  // A third load finds nothing to put back and says nothing.
  const third = loadPage(session, board(), { cycles: '2', wall: 3_000_000 });
  await settle();
  assert.equal(third.timer.model.phase, 'idle');
  assert.deepEqual(third.notes, []);
});

test('where a reload puts the run: a paused one exactly, a running one up to the end, never past its entry', async () => {
  const cases = [
    // [what, pause before the end?, ms from the last write to the end, time into the cycle after]
    ['running, ended 2 s after the write', false, 2_000, 7_000],
    ['running, ended long after: held before the entry ends', false, 600_000, 44_999],
    ['paused: where the pause left it', true, 600_000, 7_000],
  ];
  for (const [what, pause, gap, atMs] of cases) {
    const session = makeSession();
    const first = loadPage(session, board(), { wall: 0 });
    first.timer.pressFirst();
    first.runUntil(pause ? 7_000 : 5_000);
    if (pause) first.timer.pressFirst();
    await settle();
    const written = JSON.parse(session.getItem(RUN_RECORD_KEY)).at;
    const second = loadPage(session, board(), { wall: 0, hash: `#recovered=${written + gap}` });
    await settle();
    assert.equal(second.timer.model.stopwatch.ms(), atMs, what);
    assert.equal(second.timer.model.phase, 'paused', what);
  }
});

test('a reload onto another board logs what the run had counted and says it could not go on', async () => {
  const session = makeSession();
  const first = loadPage(session, board(), { wall: 0 });
  first.timer.pressFirst();
  first.runUntil(6_000);
  first.timer.pressFirst(); // paused 1 s into Sentadillas
  await settle();

  const other = [entry('Plancha', 5), entry('Sentadillas', 45)];
  const second = loadPage(session, other, { wall: 50_000, hash: '#recovered=50000' });
  await settle();
  assert.equal(second.timer.model.phase, 'idle');
  assert.deepEqual(second.logged, [
    {
      ended: false,
      finishedEntries: 1,
      cyclesDone: 0,
      activeMs: 6_000,
      board: {
        entries: [
          { name: 'Plancha', minutes: '0', seconds: '5' },
          { name: 'Sentadillas', minutes: '0', seconds: '40' },
        ],
        cycles: 1,
      },
    },
  ]);
  assert.deepEqual(
    second.notes.map((n) => n.text),
    [
      'La página dejó de funcionar y se volvió a cargar. La rutina no se pudo retomar: el tablero ya no es el mismo.',
    ],
  );
  assert.equal(session.has(RUN_RECORD_KEY), false);
});

test('the record follows the run at its changes only, and goes when the run ends', async () => {
  const session = makeSession();
  const page = loadPage(session, board(), { wall: 0 });
  await settle();
  assert.equal(session.writes, 0, 'nothing to keep before a run');
  page.timer.pressFirst();
  await settle();
  assert.equal(session.writes, 1);
  page.runUntil(30_000); // 30 once-a-second ticks, one finish
  await settle();
  assert.equal(session.writes, 2, 'the finish is written, the seconds are not');
  page.runUntil(60_000);
  await settle();
  assert.equal(page.timer.model.phase, 'finished');
  assert.equal(session.has(RUN_RECORD_KEY), false);
  assert.equal(page.logged.length, 1, 'the end is logged as ever');
});

test('a damaged record is left alone; a reload after a crash with no run only says so', async () => {
  const session = makeSession();
  session.setItem(RUN_RECORD_KEY, '{"format":1,"board":');
  const page = loadPage(session, board(), { wall: 0, hash: '#recovered=12' });
  await settle();
  assert.equal(page.timer.model.phase, 'idle');
  assert.deepEqual(page.notes, [
    { title: undefined, text: 'La página dejó de funcionar y se volvió a cargar.' },
  ]);
  assert.equal(session.has(RUN_RECORD_KEY), false, 'replaced by this page: no run');
  assert.deepEqual(
    ['#recovered=1718000000000', '#recovered=', '#x', '', undefined].map(recoveredAt),
    [1718000000000, null, null, null, null],
  );
});

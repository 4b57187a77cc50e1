import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseRoutines,
  serializeRoutines,
  snapshot,
  saveRoutine,
  deleteRoutine,
  summary,
  setRoutinePlaylist,
  routineFor,
  ALERT_NAME_EMPTY,
  ALERT_NAME_TOO_LONG,
  ALERT_NOTHING_TO_SAVE,
} from '../../page/src/board/routines.js';
import { createRoutineStore } from '../../page/src/board/routineStore.js';

const board = snapshot(
  [
    { id: 7, name: 'Sentadillas', minutes: '0', seconds: '45' },
    { id: 8, name: ' Plancha ', minutes: '1', seconds: '' },
  ],
  3,
  false,
);

test('the stored form: what is saved is read back, ids and all other state left out', () => {
  const state = { board, routines: [{ name: 'Piernas', ...board }] };
  const text = serializeRoutines(state);
  assert.deepEqual(JSON.parse(text), {
    version: 1,
    board: {
      entries: [
        { name: 'Sentadillas', minutes: '0', seconds: '45' },
        { name: ' Plancha ', minutes: '1', seconds: '' },
      ],
      cycles: 3,
      countIn: false,
    },
    routines: [{ name: 'Piernas', entries: board.entries, cycles: 3, countIn: false }],
  });
  assert.deepEqual(parseRoutines(text), state);
});

test('reading tolerates a first start, damage and odd values', () => {
  const rows = [
    ['', { board: null, routines: [] }],
    ['{"board":', { board: null, routines: [] }],
    ['[1]', { board: null, routines: [] }],
    [
      JSON.stringify({
        board: {
          entries: [{ name: 'A', minutes: 2, seconds: null }, { name: '' }, 7],
          cycles: 150,
        },
      }),
      {
        board: {
          entries: [{ name: 'A', minutes: '2', seconds: '0' }],
          cycles: null,
          countIn: true,
        },
        routines: [],
      },
    ],
    [
      JSON.stringify({
        routines: [{ name: ' X ', entries: [] }, { name: 'X', entries: [] }, { name: '  ' }, null],
      }),
      { board: null, routines: [{ name: 'X', entries: [], cycles: null, countIn: true }] },
    ],
  ];
  const real = console.error;
  console.error = () => {};
  try {
    for (const [text, expected] of rows) assert.deepEqual(parseRoutines(text), expected, text);
  } finally {
    console.error = real;
  }
});

test('saving under a name: refusals, a new name appended, the same name replaced in place', () => {
  assert.deepEqual(saveRoutine([], '  ', board), { alert: ALERT_NAME_EMPTY });
  assert.deepEqual(saveRoutine([], 'x'.repeat(31), board), { alert: ALERT_NAME_TOO_LONG });
  assert.deepEqual(saveRoutine([], 'Vacía', { ...board, entries: [] }), {
    alert: ALERT_NOTHING_TO_SAVE,
  });
  let { routines } = saveRoutine([], ' Piernas ', board);
  ({ routines } = saveRoutine(routines, 'Brazos', { ...board, cycles: 1 }));
  ({ routines } = saveRoutine(routines, 'Piernas', { ...board, cycles: 5 }));
  assert.deepEqual(
    routines.map((r) => [r.name, r.cycles]),
    [
      ['Piernas', 5],
      ['Brazos', 1],
    ],
  );
  assert.deepEqual(
    deleteRoutine(routines, 'Piernas').map((r) => r.name),
    ['Brazos'],
  );
  assert.equal(summary(routines[0]), '2 items · 5 ciclos');
  assert.equal(summary({ entries: [{}], cycles: 1 }), '1 item · 1 ciclo');
});

test("a routine's playlist: kept in the file, dropped when unreadable, kept by a save under its name", () => {
  const playlist = { id: 'pl1', name: 'Entreno' };
  const text = serializeRoutines({ board, routines: [{ name: 'Piernas', ...board, playlist }] });
  assert.deepEqual(JSON.parse(text).routines[0].playlist, playlist);
  assert.deepEqual(parseRoutines(text).routines[0].playlist, playlist);

  const read = (value) =>
    parseRoutines(JSON.stringify({ routines: [{ name: 'A', playlist: value }] }));
  for (const bad of [undefined, null, 'pl1', { id: '' }, { id: 5, name: 'x' }])
    assert.equal('playlist' in read(bad).routines[0], false, JSON.stringify(bad));
  assert.deepEqual(read({ id: 'pl2', name: 7 }).routines[0].playlist, { id: 'pl2', name: '' });

  let routines = [
    { name: 'Piernas', ...board, playlist },
    { name: 'Brazos', ...board },
  ];
  ({ routines } = saveRoutine(routines, 'Piernas', { ...board, cycles: 9 }));
  assert.deepEqual([routines[0].cycles, routines[0].playlist], [9, playlist]);
  routines = setRoutinePlaylist(routines, 'Brazos', { id: 'pl3', name: 'Calma', extra: 1 });
  routines = setRoutinePlaylist(routines, 'Piernas', null);
  assert.deepEqual(
    routines.map((r) => r.playlist ?? null),
    [null, { id: 'pl3', name: 'Calma' }],
  );
  assert.equal('playlist' in JSON.parse(serializeRoutines({ board, routines })).routines[0], false);

  // The board is a saved routine while its entries and cycles are the routine's.
  assert.equal(routineFor(routines, { ...board, cycles: 3, countIn: true })?.name, 'Brazos');
  assert.equal(routineFor(routines, { ...board, cycles: 4 }), null);
});

// A native side whose writes take a while, recording every text written.
function fakeNative(stored = '') {
  const native = { stored, writes: [], pending: [] };
  native.invoke = (cmd, args) => {
    if (cmd === 'read_routines') return Promise.resolve(native.stored);
    return new Promise((resolve) => {
      native.pending.push(() => {
        native.stored = args.text;
        native.writes.push(JSON.parse(args.text));
        resolve(null);
      });
    });
  };
  native.finishWrites = async () => {
    while (native.pending.length) {
      native.pending.shift()();
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  return native;
}

test('store: nothing written before the file was read; bursts merged; always the latest state', async () => {
  const native = fakeNative(serializeRoutines({ board, routines: [] }));
  const timers = [];
  const store = createRoutineStore({
    invoke: native.invoke,
    setTimer: (fn) => {
      timers.push(fn);
      return fn;
    },
    clearTimer: (fn) => timers.splice(timers.indexOf(fn), 1),
  });
  store.setBoard({ entries: [], cycles: 0, countIn: true }); // the empty board at start
  assert.equal(timers.length, 0);
  assert.deepEqual((await store.load()).board, board);

  for (const cycles of [1, 2, 3]) store.setBoard({ ...board, cycles });
  assert.equal(timers.length, 1, 'typing restarts one delayed write');
  timers.shift()();
  store.setRoutines([{ name: 'A', ...board }]); // while the first write is under way
  store.setRoutines([{ name: 'B', ...board }]);
  await native.finishWrites();
  assert.deepEqual(
    native.writes.map((w) => [w.board.cycles, w.routines.map((r) => r.name)]),
    [
      [3, []],
      [3, ['B']],
    ],
  );
  assert.deepEqual(
    parseRoutines(native.stored).routines.map((r) => r.name),
    ['B'],
  );
});

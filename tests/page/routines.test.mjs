import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseRoutines,
  routinesDamage,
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
} from '../../page/src/routine/routines.js';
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

test('a routines file that cannot be taken whole is damaged; odd values inside are not', () => {
  const rows = [
    ['', false],
    ['{"board":null,"routines":[]}', false],
    ['{"version":1}', false],
    [JSON.stringify({ routines: [{ name: 'X', entries: [{ name: '' }, 7] }, null] }), false],
    ['{"routines":[{"name":"Piernas",}]}', true], // one stray comma
    ['{"board":', true],
    ['[1]', true],
    ['"text"', true],
    ['null', true],
    ['{"routines":{"name":"Piernas"}}', true],
    ['{"routines":"Piernas"}', true],
    ['{"board":[]}', true],
    ['{"board":"x"}', true],
  ];
  for (const [text, damaged] of rows) assert.equal(routinesDamage(text) !== null, damaged, text);
});

// A native side for the store's start: what read_routines answers, whether
// setting aside works; every call recorded in order.
function startNative({ read, setAside = 'ok' }) {
  const native = { calls: [], told: [] };
  native.invoke = async (cmd, args) => {
    native.calls.push(cmd === 'save_routines' ? [cmd, JSON.parse(args.text)] : [cmd, args]);
    if (cmd === 'read_routines') {
      if (read instanceof Error) throw read.message;
      return read;
    }
    if (cmd === 'set_aside_damaged_file') {
      if (setAside !== 'ok') throw setAside;
      return '/d/com.corvane.app/routines.json.damaged-20261216-154210';
    }
    return null;
  };
  native.tell = (text, options) => native.told.push([options?.title, text]);
  return native;
}

test('store: a damaged file is set aside before anything is written, and the person is told where', async () => {
  const quiet = console.error;
  console.error = () => {};
  try {
    for (const read of [
      '{"routines":[{"name":"Piernas",}]}',
      new Error('stream did not contain valid UTF-8'),
    ]) {
      const native = startNative({ read });
      const store = createRoutineStore({ invoke: native.invoke, tell: native.tell });
      assert.deepEqual(await store.load(), { board: null, routines: [] }, 'an empty start');
      store.setBoard(board);
      await store.flush();
      assert.deepEqual(
        native.calls.map(([cmd, args]) =>
          cmd === 'save_routines' ? [cmd, args.board] : [cmd, args],
        ),
        [
          ['read_routines', undefined],
          ['set_aside_damaged_file', { file: 'routines.json' }],
          ['save_routines', board],
        ],
      );
      assert.equal(native.told.length, 1);
      assert.match(
        native.told[0][1],
        /routines\.json.*\/d\/com\.corvane\.app\/routines\.json\.damaged-20261216-154210/,
      );
    }

    // Neither readable nor movable (or unreadable for another reason): never written.
    for (const [read, setAside] of [
      ['{,}', 'Permission denied (os error 13)'],
      [new Error('Permission denied (os error 13)'), 'ok'],
    ]) {
      const native = startNative({ read, setAside });
      const store = createRoutineStore({ invoke: native.invoke, tell: native.tell });
      await store.load();
      store.setBoard(board);
      await store.setRoutines([{ name: 'A', ...board }]);
      await store.flush();
      assert.equal(native.calls.filter(([cmd]) => cmd === 'save_routines').length, 0, String(read));
      assert.equal(native.told.length, 1);
      assert.match(native.told[0][1], /Permission denied/);
    }
  } finally {
    console.error = quiet;
  }
});

test('store: a save that fails is told in a note', async () => {
  const told = [];
  const quiet = console.error;
  console.error = () => {};
  const store = createRoutineStore({
    invoke: async (cmd) => {
      if (cmd === 'read_routines') return '';
      throw 'No space left on device (os error 28)';
    },
    tell: (text) => told.push(text),
  });
  try {
    await store.load();
    await store.setRoutines([{ name: 'A', ...board }]);
  } finally {
    console.error = quiet;
  }
  assert.deepEqual(told, [
    'No se pudieron guardar las rutinas: No space left on device (os error 28)',
  ]);
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MAX_FILE_BYTES,
  freeName,
  readDroppedFile,
  readRoutineFile,
  routineFileText,
} from '../../page/src/board/routineFile.js';
import { parseRoutines, serializeRoutines } from '../../page/src/routine/routines.js';

const piernas = {
  name: 'Piernas',
  entries: [
    { name: 'Sentadillas', minutes: '0', seconds: '45' },
    { name: 'Zancadas ñ 🏋', minutes: '1', seconds: '' },
  ],
  cycles: 3,
  countIn: false,
  playlist: { id: '37i9dQZF1DX76Wlfdnj7AP', name: 'Entreno <b>' },
};

test('a saved routine goes to a file and comes back the same, byte for byte', () => {
  for (const routine of [piernas, { ...piernas, playlist: undefined, countIn: true, cycles: 0 }]) {
    const clean = JSON.parse(JSON.stringify(routine));
    const text = routineFileText(clean);
    const read = readRoutineFile(text);
    assert.deepEqual(read.routine, clean);
    assert.equal(routineFileText(read.routine), text);
    // And through the routines file, as an imported routine is kept.
    const kept = parseRoutines(serializeRoutines({ board: null, routines: [read.routine] }));
    assert.equal(routineFileText(kept.routines[0]), text);
  }
});

// Each file is the good one with one thing changed; every one is refused
// with a text that says what.
test('a file that is not a routine, or holds a value out of place, is refused with why', () => {
  const good = JSON.parse(routineFileText(piernas));
  const entry = (patch) => ({ ...good, entries: [{ ...good.entries[0], ...patch }] });
  const many = (n) => ({ ...good, entries: Array.from({ length: n }, () => good.entries[0]) });
  const rows = [
    ['not JSON', '{"format": "corvane-routine", "name": ', /no es JSON/],
    ['a list', '[]', /no es una rutina de Corvane/],
    ['another kind of JSON', { name: 'x', entries: [] }, /no es una rutina de Corvane/],
    ['a later version', { ...good, version: 2 }, /versión .*\(2\)/],
    [
      'markup is fine but a newline in the name is not',
      { ...good, name: '<b>a\nb</b>' },
      /nombre de la rutina/,
    ],
    ['an escape character in the name', { ...good, name: 'P\u001b[31m' }, /nombre de la rutina/],
    ['an empty name', { ...good, name: '   ' }, /nombre de la rutina/],
    ['a name too long', { ...good, name: 'x'.repeat(31) }, /nombre de la rutina/],
    ['a name that is a number', { ...good, name: 7 }, /nombre de la rutina/],
    ['no entries', { ...good, entries: [] }, /no tiene items/],
    ['entries not a list', { ...good, entries: {} }, /no tiene items/],
    ['10 000 entries', many(10_000), /10000 items; el máximo es 500/],
    ['501 entries', many(501), /501 items/],
    ['an entry that is a text', { ...good, entries: ['x'] }, /item 1 no es un item/],
    ['a control character in an item', entry({ name: 'a\u0000' }), /item 1 no es un texto/],
    ['a C1 control in an item', entry({ name: 'a\u0085' }), /item 1 no es un texto/],
    ['a list separator in an item', entry({ name: 'a;b' }), /item 1: .*";"/],
    ['an item name too long', entry({ name: 'x'.repeat(19) }), /item 1: .*18/],
    ['negative minutes', entry({ minutes: '-1' }), /duración del item 1/],
    ['huge seconds', entry({ seconds: 1e300 }), /duración del item 1/],
    ['seconds as words', entry({ seconds: 'diez' }), /duración del item 1/],
    ['fractional minutes', entry({ minutes: 1.5 }), /duración del item 1/],
    ['cycles over 99', { ...good, cycles: 100 }, /ciclos/],
    ['cycles missing', { ...good, cycles: undefined }, /ciclos/],
    ['count-in a text', { ...good, countIn: 'sí' }, /cuenta regresiva/],
    [
      'a playlist id that is a URL',
      { ...good, playlist: { id: 'https://x/y', name: '' } },
      /lista/,
    ],
    ['a playlist name with a newline', { ...good, playlist: { id: 'abc', name: 'a\nb' } }, /lista/],
  ];
  for (const [what, file, why] of rows) {
    const text = typeof file === 'string' ? file : JSON.stringify(file);
    const read = readRoutineFile(text);
    assert.equal(read.routine, undefined, what);
    assert.match(read.error, why, what);
  }
  assert.match(readRoutineFile('x'.repeat(MAX_FILE_BYTES + 1)).error, /1 MiB/);
});

test('values a person could have saved are taken as they are', () => {
  const good = JSON.parse(routineFileText(piernas));
  const rows = [
    [
      { ...good, name: '<img src=x onerror=alert(1)>' },
      (r) => r.name === '<img src=x onerror=alert(1)>',
    ],
    [{ ...good, name: '  Piernas  ' }, (r) => r.name === 'Piernas'],
    [
      { ...good, entries: [{ name: 'Plancha', minutes: 2, seconds: 30 }] },
      (r) => r.entries[0].minutes === '2',
    ],
    [{ ...good, countIn: undefined, playlist: undefined }, (r) => r.countIn && !r.playlist],
    [{ ...good, entries: Array(500).fill(good.entries[0]) }, (r) => r.entries.length === 500],
  ];
  for (const [file, holds] of rows) {
    const read = readRoutineFile(JSON.stringify(file));
    assert.ok(read.routine && holds(read.routine), JSON.stringify(read.error ?? file).slice(0, 80));
  }
});

test('an imported routine never takes the name of a saved one', () => {
  const named = (...names) => names.map((name) => ({ name }));
  assert.equal(freeName(named('Brazos'), 'Piernas'), 'Piernas');
  assert.equal(freeName(named('Piernas'), 'Piernas'), 'Piernas (2)');
  assert.equal(freeName(named('Piernas', 'Piernas (2)'), 'Piernas'), 'Piernas (3)');
  const long = 'x'.repeat(30);
  const free = freeName(named(long), long);
  assert.equal(free, `${'x'.repeat(26)} (2)`);
  assert.equal(free.length, 30);
});

test('a dropped file is read only when small and UTF-8', async () => {
  const file = (bytes, size = bytes.length) => ({
    size,
    arrayBuffer: async () => {
      if (size > MAX_FILE_BYTES) throw new Error('read a file too large');
      return new Uint8Array(bytes).buffer;
    },
  });
  assert.deepEqual(await readDroppedFile(file([0x7b, 0xc3, 0xb1, 0x7d])), { text: '{ñ}' });
  assert.match((await readDroppedFile(file([0x7b, 0xf1, 0x7d]))).error, /UTF-8/);
  assert.match((await readDroppedFile(file([], MAX_FILE_BYTES + 1))).error, /1 MiB/);
});

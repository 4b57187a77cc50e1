import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  appendToList,
  joinList,
  splitList,
  nameRefusal,
  saveOnlineState,
  ALERT_TOO_LONG,
  ALERT_BLANK,
  ALERT_SEPARATOR,
} from '../../page/src/catalogue/listText.js';
import { createCatalogueStore } from '../../page/src/catalogue/store.js';

test('list text: split, join and append', () => {
  const splits = [
    ['', []],
    ['a', ['a']],
    ['Sentadillas;Flexiones', ['Sentadillas', 'Flexiones']],
    ['a;;b', ['a', '', 'b']],
    ['a;', ['a', '']],
    [' a ; b', [' a ', ' b']],
  ];
  for (const [text, names] of splits) {
    assert.deepEqual(splitList(text), names, JSON.stringify(text));
    assert.equal(joinList(names), text, 'joining gives the text back');
  }
  assert.equal(appendToList('x;y', 'a'), 'x;y;a');
  assert.equal(appendToList('', 'a'), 'a');
  assert.equal(appendToList('x;', ' a '), 'x;; a ', 'the current text is kept as it is');
});

test('names: refused when too long, blank or holding ";"', () => {
  const rows = [
    ['a'.repeat(18), null],
    ['a'.repeat(19), ALERT_TOO_LONG],
    [' '.repeat(19), ALERT_TOO_LONG],
    ['Abdominales día 2', null],
    ['😀'.repeat(9), null],
    ['😀'.repeat(9) + 'x', ALERT_TOO_LONG],
    [' ', ALERT_BLANK],
    [' '.repeat(18), ALERT_BLANK],
    ['\t', ALERT_BLANK],
    ['', ALERT_BLANK],
    [' Plancha ', null],
    ['a;b', ALERT_SEPARATOR],
    [';', ALERT_SEPARATOR],
  ];
  for (const [name, alert] of rows) assert.equal(nameRefusal(name), alert, JSON.stringify(name));
});

test('the saveOnline flag is on unless it parses to false, null, 0 or ""', () => {
  const rows = [
    [null, 'absent'],
    ['false', 'off'],
    ['null', 'off'],
    ['0', 'off'],
    ['""', 'off'],
    ['true', 'on'],
    ['1', 'on'],
    ['"x"', 'on'],
  ];
  for (const [text, state] of rows) assert.equal(saveOnlineState(text), state, String(text));
});

// A list file behind an invoke whose answers take the given times, so calls
// started close together would finish out of order if nothing serialised them.
function fakeNative(initial, delays = {}) {
  const fs = { text: initial, calls: [] };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  fs.invoke = async (cmd, args) => {
    fs.calls.push(cmd);
    if (cmd === 'read_file_list') {
      const text = fs.text;
      await sleep(delays.read ?? 0);
      if (fs.failRead) throw 'read failed';
      return text;
    }
    await sleep(delays.write ?? 0);
    fs.text = args.text;
    return null;
  };
  return fs;
}

function fakeSession(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    map,
  };
}

test('start-up loads: the first run of a session only sets the flag, the second reads', async () => {
  const fs = fakeNative('a;b');
  const session = fakeSession();
  const store = createCatalogueStore({ invoke: fs.invoke, session });
  const [first, second] = await Promise.all([store.load(), store.load()]);
  assert.equal(first, null);
  assert.deepEqual(second, ['a', 'b']);
  assert.equal(session.map.get('saveOnline'), 'false');
  assert.deepEqual(fs.calls, ['read_file_list']);
});

test('with saveOnline on, nothing touches the list file', async () => {
  const fs = fakeNative('a;b');
  const store = createCatalogueStore({
    invoke: fs.invoke,
    session: fakeSession({ saveOnline: 'true' }),
  });
  assert.deepEqual(await store.load(), []);
  await store.add('c');
  await store.replace([]);
  assert.deepEqual(fs.calls, []);
});

test('an add then a quick delete both reach the file, in order', async () => {
  // The add's read is slow and the delete's write is fast: unqueued, the delete
  // would land first and the add would then write the deleted name back.
  const fs = fakeNative('x;y', { read: 30, write: 1 });
  const store = createCatalogueStore({
    invoke: fs.invoke,
    session: fakeSession({ saveOnline: 'false' }),
  });
  const add = store.add('a'); // memory: x, y, a
  const del = store.replace(['y', 'a']); // memory after deleting x
  await Promise.all([add, del]);
  assert.equal(fs.text, 'y;a');
  assert.deepEqual(fs.calls, ['read_file_list', 'create_file_list', 'create_file_list']);
});

test('a failed call skips only its own operation', async () => {
  const fs = fakeNative('x');
  const store = createCatalogueStore({
    invoke: fs.invoke,
    session: fakeSession({ saveOnline: 'false' }),
  });
  fs.failRead = true;
  const errors = [];
  const realError = console.error;
  console.error = (...args) => errors.push(args.join(' '));
  try {
    await assert.rejects(store.add('a'));
    fs.failRead = false;
    await store.add('b');
  } finally {
    console.error = realError;
  }
  assert.equal(fs.text, 'x;b');
  assert.equal(errors.length, 1);
});

test('a list file that is not UTF-8 is set aside inside the queue, before any write; the catalogue starts empty', async () => {
  const calls = [];
  const told = [];
  let moved = false;
  let failMove = null;
  const invoke = async (cmd, args) => {
    calls.push(cmd);
    if (cmd === 'read_file_list') {
      if (!moved) throw 'stream did not contain valid UTF-8';
      return '';
    }
    if (cmd === 'set_aside_damaged_file') {
      assert.deepEqual(args, { file: 'list.txt' });
      if (failMove) throw failMove;
      moved = true;
      return '/d/com.corvane.app/list.txt.damaged-20261216-154210';
    }
    return null;
  };
  const make = () =>
    createCatalogueStore({
      invoke,
      session: fakeSession({ saveOnline: 'false' }),
      tell: (text, { title }) => told.push([title, text]),
    });

  // The start-up's two loads, and a deletion asked for before they answered.
  let store = make();
  const loads = [store.load(), store.load()];
  const del = store.replace([]);
  assert.deepEqual(await Promise.all(loads), [[], []]);
  await del;
  assert.deepEqual(calls, [
    'read_file_list',
    'set_aside_damaged_file',
    'read_file_list',
    'create_file_list',
  ]);
  assert.equal(told.length, 1);
  assert.match(told[0][1], /list\.txt.*list\.txt\.damaged-20261216-154210.*catálogo vacío/);

  // Neither readable nor movable: nothing is written, and the person knows.
  moved = false;
  failMove = 'Permission denied (os error 13)';
  calls.length = 0;
  told.length = 0;
  store = make();
  const quiet = console.error;
  console.error = () => {};
  try {
    assert.deepEqual(await store.load(), []);
    await assert.rejects(store.replace([]));
    await assert.rejects(store.add('a'));
  } finally {
    console.error = quiet;
  }
  assert.deepEqual(calls, ['read_file_list', 'set_aside_damaged_file']);
  assert.equal(told.length, 1);
  assert.match(told[0][1], /Permission denied/);
});

test('a change that does not reach the list file is told', async () => {
  const fs = fakeNative('x');
  const told = [];
  const store = createCatalogueStore({
    invoke: async (cmd, args) => {
      if (cmd === 'create_file_list') throw 'No space left on device (os error 28)';
      return fs.invoke(cmd, args);
    },
    session: fakeSession({ saveOnline: 'false' }),
    tell: (text) => told.push(text),
  });
  const quiet = console.error;
  console.error = () => {};
  try {
    await assert.rejects(store.add('a'));
  } finally {
    console.error = quiet;
  }
  assert.deepEqual(told, ['No se pudo guardar el catálogo: No space left on device (os error 28)']);
});

// Properties of the catalogue's list text, checked on generated inputs
// (fast-check; a failure prints the smallest input it could shrink to and the
// seed that replays it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import {
  appendToList,
  joinList,
  splitList,
  nameRefusal,
} from '../../page/src/catalogue/listText.js';
import { createCatalogueStore } from '../../page/src/catalogue/store.js';

// fast-check is a devDependency of the page, installed in page/node_modules.
const fc = createRequire(new URL('../../page/package.json', import.meta.url))('fast-check');

// Texts rich in what matters here: separators, empty pieces, blanks, and
// characters outside the Basic Multilingual Plane (two UTF-16 units each), next
// to arbitrary strings of full Unicode, lone surrogates included.
const piece = fc.oneof(
  fc.constantFrom(';', ';;', '', ' ', 'a', 'Sentadillas', 'día', '😀', '\uD800', '\n'),
  fc.string({ unit: 'grapheme-composite', maxLength: 6 }),
  fc.string({ unit: 'binary', maxLength: 6 }),
);
const text = fc.array(piece, { maxLength: 12 }).map((parts) => parts.join(''));
const names = fc.array(text, { maxLength: 10 });
const acceptedName = text.filter((name) => nameRefusal(name) === null);

test('reading then writing gives the text back, whatever it holds', () => {
  fc.assert(fc.property(text, (t) => joinList(splitList(t)) === t));
});

test('reading a written catalogue gives its names, a name holding ";" as several', () => {
  fc.assert(
    fc.property(names, (list) => {
      const written = joinList(list);
      // An empty catalogue and a catalogue of one empty name are both the empty text.
      const expected = written === '' ? [] : list.flatMap((name) => name.split(';'));
      assert.deepEqual(splitList(written), expected);
    }),
  );
});

test('the empty text is the only text with no items; any other has one more item than separators', () => {
  fc.assert(
    fc.property(text, (t) => {
      const separators = [...t].filter((c) => c === ';').length;
      assert.equal(splitList(t).length, t === '' ? 0 : separators + 1);
    }),
  );
});

test('appending a name is writing the read items plus that name', () => {
  fc.assert(
    fc.property(
      text,
      text,
      (t, name) => appendToList(t, name) === joinList([...splitList(t), name]),
    ),
  );
});

test('an accepted name always reads back as exactly one item, after the ones that were there', () => {
  fc.assert(
    fc.property(text, acceptedName, (t, name) => {
      assert.deepEqual(splitList(appendToList(t, name)), [...splitList(t), name]);
    }),
  );
});

// The page's catalogue in memory against the file, through the store, with the
// native commands' answers arriving in every order fast-check's scheduler picks.
// Operations are started without waiting for the previous one, as quick clicks
// and drops do. At the end the file must hold exactly the catalogue shown.
test('after any mix of quick additions and deletions the file holds the catalogue shown', async () => {
  const operation = fc.oneof(
    acceptedName.map((name) => ({ add: name })),
    fc.nat({ max: 20 }).map((at) => ({ remove: at })),
  );
  await fc.assert(
    fc.asyncProperty(
      fc.scheduler(),
      text,
      fc.array(operation, { maxLength: 12 }),
      async (s, initial, ops) => {
        const file = { text: initial };
        const invoke = s.scheduleFunction(async (cmd, args) => {
          if (cmd === 'read_file_list') return file.text;
          file.text = args.text;
          return null;
        });
        const session = { getItem: () => 'false', setItem: () => {} };
        const store = createCatalogueStore({ invoke, session });

        let shown = await s.waitFor(store.load());
        const pending = [];
        for (const op of ops) {
          if (op.add !== undefined) {
            // One empty name and no names at all are the same text, so an
            // addition to that state cannot be told apart on reading: skip it.
            if (shown.length === 1 && shown[0] === '') continue;
            shown = [...shown, op.add];
            pending.push(store.add(op.add));
          } else if (shown.length > 0) {
            const at = op.remove % shown.length;
            shown = shown.filter((_, i) => i !== at);
            pending.push(store.replace(shown));
          }
        }
        await s.waitFor(Promise.all(pending));
        assert.equal(file.text, joinList(shown));
      },
    ),
    { numRuns: 200 },
  );
});

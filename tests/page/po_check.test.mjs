// The translations check (po/extract.mjs --check, the "translations" test):
// what it finds wrong with a committed template and catalogue, given the
// fresh template, on small files made here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { entries, problems } from '../../po/extract.mjs';

const HEADER = `msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\\n"
`;

// A .po or .pot text of `items`: [references, msgid, msgstr].
const po = (items) =>
  HEADER +
  items
    .map(
      ([references, msgid, msgstr = '']) =>
        `\n#: ${references}\nmsgid ${JSON.stringify(msgid)}\nmsgstr ${JSON.stringify(msgstr)}\n`,
    )
    .join('');

test('the check finds stale references in the template and the catalogue, not only missing texts', () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'corvane-po-check-'));
  const read = (name, text) => {
    writeFileSync(path.join(dir, name), text);
    return entries(path.join(dir, name));
  };
  try {
    const fresh = read(
      'fresh.pot',
      po([
        ['page/src/board/RoutinesButton.jsx page/src/board/RoutinesDialog.jsx', 'Rutinas'],
        ['src/shell/inhibit.cpp', 'Corvane'],
      ]),
    );
    const english = (
      refs = 'page/src/board/RoutinesButton.jsx page/src/board/RoutinesDialog.jsx',
    ) =>
      read(
        'en.po',
        po([
          [refs, 'Rutinas', 'Routines'],
          ['src/shell/inhibit.cpp', 'Corvane', 'Corvane'],
        ]),
      );
    const cases = [
      [
        'fresh',
        po([
          ['page/src/board/RoutinesDialog.jsx page/src/board/RoutinesButton.jsx', 'Rutinas'],
          ['src/shell/inhibit.cpp', 'Corvane'],
        ]),
        english(),
        [],
      ],
      [
        'a text now shown from another file',
        po([
          ['page/src/board/RoutinesDialog.jsx', 'Rutinas'],
          ['src/shell/inhibit.cpp', 'Corvane'],
        ]),
        english(),
        [
          'po/corvane.pot: "Rutinas" is shown in page/src/board/RoutinesButton.jsx page/src/board/RoutinesDialog.jsx, not page/src/board/RoutinesDialog.jsx',
        ],
      ],
      [
        'a catalogue not merged since',
        po([
          ['page/src/board/RoutinesButton.jsx page/src/board/RoutinesDialog.jsx', 'Rutinas'],
          ['src/shell/inhibit.cpp', 'Corvane'],
        ]),
        english('page/src/board/RoutinesDialog.jsx'),
        ['po/en.po: "Rutinas": its references are stale'],
      ],
      [
        'a text missing and one gone',
        po([
          ['page/src/board/RoutinesButton.jsx page/src/board/RoutinesDialog.jsx', 'Rutinas'],
          ['src/x.cpp', 'Viejo'],
        ]),
        english(),
        [
          'po/corvane.pot lacks "Corvane"',
          'po/corvane.pot has "Viejo", which nothing shows any more',
        ],
      ],
    ];
    for (const [what, committed, catalogue, expected] of cases)
      assert.deepEqual(
        problems(fresh, read('corvane.pot', committed), { en: catalogue }),
        expected,
        what,
      );
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

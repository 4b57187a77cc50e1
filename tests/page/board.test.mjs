import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dropName,
  removeEntry,
  clearEntries,
  setField,
  moveEntry,
  ALERT_REMOVE_WHILE_RUNNING,
  ALERT_CLEAR_WHILE_RUNNING,
  ALERT_MOVE_WHILE_RUNNING,
} from '../../page/src/board/model.js';

const drop = (entries, name, extra = {}) =>
  dropName(entries, { name, fromCatalogue: true, running: false, ...extra });
const view = (entries) => entries.map((e) => `${e.name} ${e.minutes}:${e.seconds}`);

test('drops: the same item three times gives three entries at 0:0; other drops add nothing', () => {
  let board = [];
  for (let i = 0; i < 3; i += 1) board = drop(board, 'Plancha');
  assert.deepEqual(view(board), ['Plancha 0:0', 'Plancha 0:0', 'Plancha 0:0']);
  assert.equal(new Set(board.map((e) => e.id)).size, 3);
  assert.equal(drop(board, 'x', { running: true }), board);
  assert.equal(drop(board, 'x', { fromCatalogue: false }), board);
  assert.equal(drop(board, ''), board);
});

test('durations stay with their entry when another is removed', () => {
  let board = drop(drop(drop([], 'A'), 'B'), 'C');
  const [a, b, c] = board;
  board = setField(board, a.id, 'minutes', '1');
  board = setField(board, b.id, 'minutes', '2');
  board = setField(board, c.id, 'seconds', '30');
  assert.deepEqual(view(removeEntry(board, a.id, false).entries), ['B 2:0', 'C 0:30']);
  assert.deepEqual(view(removeEntry(board, c.id, false).entries), ['A 1:0', 'B 2:0']);
  // A new entry after removals still starts at 0 and 0.
  assert.deepEqual(view(drop(removeEntry(board, b.id, false).entries, 'D')), [
    'A 1:0',
    'C 0:30',
    'D 0:0',
  ]);
});

test('removal and clearing are refused with an alert while a run is under way', () => {
  const board = drop(drop([], 'A'), 'B');
  assert.deepEqual(removeEntry(board, board[0].id, true), {
    entries: board,
    alert: ALERT_REMOVE_WHILE_RUNNING,
  });
  assert.deepEqual(clearEntries(board, true), { entries: board, alert: ALERT_CLEAR_WHILE_RUNNING });
  assert.deepEqual(clearEntries(board, false), { entries: [] });
});

test('moves: one place up or down with its durations; the ends and unknown ids change nothing', () => {
  let board = drop(drop(drop([], 'A'), 'B'), 'C');
  const [a, b, c] = board;
  board = setField(board, a.id, 'seconds', '30');
  board = setField(board, c.id, 'minutes', '2');
  const cases = [
    [a.id, 1, ['B 0:0', 'A 0:30', 'C 2:0']],
    [c.id, -1, ['A 0:30', 'C 2:0', 'B 0:0']],
    [b.id, -1, ['B 0:0', 'A 0:30', 'C 2:0']],
    [b.id, 1, ['A 0:30', 'C 2:0', 'B 0:0']],
  ];
  for (const [id, delta, expected] of cases) {
    const result = moveEntry(board, id, delta, false);
    assert.deepEqual(view(result.entries), expected, `${id} by ${delta}`);
    assert.equal(result.alert, undefined);
  }
  for (const [id, delta] of [
    [a.id, -1],
    [c.id, 1],
    [999, 1],
  ]) {
    assert.equal(
      moveEntry(board, id, delta, false).entries,
      board,
      `${id} by ${delta}: the same list`,
    );
  }
  assert.deepEqual(moveEntry(board, a.id, 1, true), {
    entries: board,
    alert: ALERT_MOVE_WHILE_RUNNING,
  });
});

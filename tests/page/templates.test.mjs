import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TEMPLATES, templateBoard } from '../../page/src/board/templates.js';
import { ALERT_LOAD_WHILE_RUNNING } from '../../page/src/routine/routines.js';
import { durationMs } from '../../page/src/routine/fields.js';

const byName = Object.fromEntries(TEMPLATES.map((t) => [t.name, t]));
// The run's length in minutes and the board's shape, from what the board gets.
const shape = (board) => ({
  names: board.entries.map((e) => e.name),
  minutes: (board.entries.reduce((sum, e) => sum + durationMs(e), 0) * board.cycles) / 60_000,
  cycles: board.cycles,
});

test('each template fills the board with what its summary says', () => {
  const none = { running: false, names: [] };
  const rows = [
    ['Tabata', ['Trabajo', 'Descanso'], 4, 8],
    ['EMOM', ['Trabajo'], 10, 10],
    [
      'Pomodoro',
      [
        ...['Trabajo', 'Descanso', 'Trabajo', 'Descanso', 'Trabajo', 'Descanso', 'Trabajo'],
        'Descanso',
        'Descanso largo',
      ],
      135,
      1,
    ],
    ['Calentamiento', ['Calentamiento'], 5, 1],
  ];
  for (const [name, names, minutes, cycles] of rows) {
    const board = templateBoard(byName[name], none);
    assert.deepEqual(shape(board), { names, minutes, cycles }, name);
    assert.equal(board.countIn, true);
    assert.equal(new Set(board.entries.map((e) => e.id)).size, board.entries.length, 'own ids');
  }
});

test('only the items the catalogue lacks are added, once each; a run refuses', () => {
  const pomodoro = byName.Pomodoro;
  assert.deepEqual(templateBoard(pomodoro, { running: false, names: [] }).missing, [
    'Trabajo',
    'Descanso',
    'Descanso largo',
  ]);
  assert.deepEqual(
    templateBoard(pomodoro, { running: false, names: ['Descanso', 'trabajo', 'Plancha'] }).missing,
    ['Trabajo', 'Descanso largo'],
  );
  assert.deepEqual(
    templateBoard(pomodoro, { running: false, names: ['Trabajo', 'Descanso', 'Descanso largo'] })
      .missing,
    [],
  );
  assert.deepEqual(templateBoard(pomodoro, { running: true, names: [] }), {
    alert: ALERT_LOAD_WHILE_RUNNING,
  });
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buttonHints } from '../../page/src/timer/buttonHints.js';
import { createIdleModel } from '../../page/src/timer/idleModel.js';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { installCatalogue } from '../../page/src/ground/i18n.js';
import { catalogue } from '../../po/catalogue.mjs';

const EMPTY = 'El tablero está vacío: arrastre un item del catálogo o elija una plantilla.';
const ZERO = 'Ciclo está en 0: elija cuántas veces repetir el tablero.';
const BLANK = 'El campo Ciclo está vacío: escriba cuántas veces repetir el tablero.';
const ONLY = 'Solo mientras una rutina está en marcha.';
const DONE = 'La rutina terminó: Reset la prepara de nuevo.';

// Siguiente's and +30 s's state, as the controls work it out.
const movesEnabled = (m) => m.phase === 'running' || m.phase === 'paused';

// A timer model in `phase` with the cycle field reading `cycles`.
function model(kind, cycles, phase = 'idle') {
  const m = kind === 'idle' ? createIdleModel() : new IntervalTimer({ now: () => 0 });
  m.setCycleText(cycles);
  m.phase = phase;
  return m;
}

// Each hint is there exactly while its button takes no press, and says what
// is missing, in the order a person fixes it.
test('a button that takes no press says why; one that does says nothing', () => {
  const rows = [
    // model, cycle text, phase, entries → first (Play), reset, moves
    ['idle', '0', 'idle', 0, `${EMPTY} ${ZERO}`, `${EMPTY} ${ZERO}`, `${ONLY} ${EMPTY} ${ZERO}`],
    ['engine', '0', 'idle', 0, `${EMPTY} ${ZERO}`, `${EMPTY} ${ZERO}`, `${ONLY} ${EMPTY} ${ZERO}`],
    ['engine', '3', 'idle', 0, EMPTY, EMPTY, `${ONLY} ${EMPTY}`],
    ['engine', '0', 'idle', 2, ZERO, ZERO, `${ONLY} ${ZERO}`],
    ['engine', '', 'idle', 2, BLANK, BLANK, `${ONLY} ${BLANK}`],
    ['engine', '2', 'idle', 2, null, null, ONLY],
    ['engine', '2', 'running', 2, null, null, null],
    ['engine', '2', 'paused', 2, null, null, null],
    ['engine', '2', 'finished', 2, DONE, null, ONLY],
  ];
  for (const [kind, cycles, phase, count, first, reset, moves] of rows) {
    const m = model(kind, cycles, phase);
    const hints = buttonHints(m, count, movesEnabled(m));
    const what = `${kind} cycles "${cycles}" ${phase} ${count} entries`;
    assert.deepEqual(hints, { first, reset, moves }, what);
    assert.equal(hints.first === null, m.firstButtonEnabled(count), `Play ${what}`);
    assert.equal(hints.reset === null, m.buttonsEnabled(count), `Reset ${what}`);
  }
});

test('the hints are in English with the English catalogue', async () => {
  installCatalogue(catalogue('en'));
  try {
    // The texts are read as the module is evaluated: a fresh copy of it.
    const fresh = await import(`../../page/src/timer/buttonHints.js?en`);
    const hints = fresh.buttonHints(model('idle', '0'), 0, false);
    assert.equal(
      hints.first,
      'The board is empty: drag an item from the catalogue or choose a template. ' +
        'Cycle is 0: choose how many times to repeat the board.',
    );
    assert.match(hints.moves, /^Only while a routine is running\. /);
  } finally {
    installCatalogue(undefined);
  }
});

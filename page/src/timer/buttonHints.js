// Why a timer button takes no press now, in words: the tooltip and
// accessible description of a disabled Play, Reset, Siguiente or +30 s. A
// first start shows an empty board and a cycle count of 0; these say what to
// do about each.
import { t } from '../ground/i18n.js';

export const HINT_NO_ENTRY = t(
  'El tablero está vacío: arrastre un item del catálogo o elija una plantilla.',
);
export const HINT_NO_CYCLES = t('Ciclo está en 0: elija cuántas veces repetir el tablero.');
export const HINT_CYCLE_EMPTY = t(
  'El campo Ciclo está vacío: escriba cuántas veces repetir el tablero.',
);
export const HINT_FINISHED = t('La rutina terminó: Reset la prepara de nuevo.');
export const HINT_ONLY_IN_RUN = t('Solo mientras una rutina está en marcha.');

// What a run needs that is missing, in the order a person would fix it.
function missing(model, entryCount) {
  const gaps = [];
  if (entryCount === 0) gaps.push(HINT_NO_ENTRY);
  if (model.cycleCount === null) gaps.push(HINT_CYCLE_EMPTY);
  else if (!(model.cycleCount > 0)) gaps.push(HINT_NO_CYCLES);
  return gaps;
}

// { first, reset, moves }: each the hint of a button that takes no press,
// or null for one that does. `movesEnabled` is Siguiente's and +30 s's state.
export function buttonHints(model, entryCount, movesEnabled) {
  const gaps = missing(model, entryCount);
  const first = model.firstButtonEnabled(entryCount)
    ? null
    : gaps.length > 0
      ? gaps.join(' ')
      : HINT_FINISHED;
  const reset = model.buttonsEnabled(entryCount) ? null : gaps.join(' ') || HINT_FINISHED;
  const moves = movesEnabled ? null : [HINT_ONLY_IN_RUN, ...gaps].join(' ');
  return { first, reset, moves };
}

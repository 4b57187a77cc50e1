// What the page's live region says (app/LiveRegionView.jsx) about the board's
// keyboard actions, in the language shown. A run's changes have their texts
// with the timer (timer/runTexts.js), a note's with the region itself
// (ground/liveRegion.js).
import { t } from '../ground/i18n.js';

export const LIVE_TEXT = {
  added: (name) => t('{name}, añadido a la rutina', { name }),
  addRefused: t('No se puede añadir un item mientras el temporizador está en ejecución'),
  moved: (name, position, count) =>
    t('{name}, posición {position} de {count}', { name, position, count }),
  removed: (name) => t('{name}, quitado de la rutina', { name }),
};

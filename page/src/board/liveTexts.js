// What the page's live region says (LiveRegion.jsx) about the board's
// keyboard actions and the window's notes, in the language shown. The run's
// changes have their texts in timer/runTexts.js, which comes with the timer's
// engine after the first drawing.
import { t } from '../ground/i18n.js';

export const LIVE_TEXT = {
  added: (name) => t('{name}, añadido a la rutina', { name }),
  addRefused: t('No se puede añadir un item mientras el temporizador está en ejecución'),
  moved: (name, position, count) =>
    t('{name}, posición {position} de {count}', { name, position, count }),
  removed: (name) => t('{name}, quitado de la rutina', { name }),
};

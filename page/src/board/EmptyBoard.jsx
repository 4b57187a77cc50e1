import { TEMPLATES } from './templates.js';
import { t } from '../ground/i18n.js';

export const EMPTY_BOARD_ID = 'board-empty-hint';

// What the empty board says: how to fill it, with the templates right there
// (`onTemplate(template)` puts one on the board, as "Rutinas" does). Inside
// the drop area, so a drop on it lands on the board.
export function EmptyBoard({ onTemplate }) {
  return (
    <div class="board-empty">
      <p id={EMPTY_BOARD_ID}>
        {t(
          'El tablero está vacío. Arrastre aquí un item del catálogo (o pulse Intro sobre él), o empiece con una plantilla:',
        )}
      </p>
      <div class="board-empty-templates">
        {TEMPLATES.map((template) => (
          <button
            key={template.name}
            type="button"
            class="btn-board-template"
            title={template.summary}
            aria-label={t('Empezar con la plantilla {name}', { name: template.name })}
            onClick={() => onTemplate(template)}
          >
            {template.name}
          </button>
        ))}
      </div>
    </div>
  );
}

import { IconListPlus } from '../ground/icons/icons.jsx';
import { t } from '../ground/i18n.js';

const HIGHLIGHT = { color: '#d1d1d1', backgroundColor: '#b76a6a' };
const ADD_HINT = t('Intro o Espacio: añadir al final de la rutina');

// The catalogue column: the " Nuevo Item" button and the list of items,
// drawn by position. The item being dragged over the trash is highlighted.
// Each item is also a button for the keyboard: Enter or Space adds it to the
// end of the board (onAdd), under the same rules as a drop; the focus stays
// on it, so several can be added in a row.
export function CatalogueColumn({
  items,
  listStyle,
  highlighted,
  onNewItem,
  onDragStart,
  onDragEnd,
  onAdd,
}) {
  function handleKeyDown(event, name) {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    // Space here is this item's, not the timer's Play shortcut.
    event.preventDefault();
    event.stopPropagation();
    if (!event.repeat) onAdd(name);
  }

  return (
    <section aria-label={t('Catálogo')}>
      <div class="catalogue-actions">
        <button type="button" class="btn-new-item" onClick={onNewItem}>
          <IconListPlus /> {t('Nuevo Item')}
        </button>
      </div>
      <div class="list-items" style={listStyle}>
        <div id="container-list-items">
          {items.length === 0 ? (
            <div class="no-items">{t('No hay items añadidos')}</div>
          ) : (
            items.map((name, i) => (
              <div
                key={i}
                id={`item-${i}`}
                class="item"
                role="button"
                tabIndex={0}
                aria-describedby="catalogue-add-hint"
                aria-keyshortcuts="Enter Space"
                draggable
                style={i === highlighted ? HIGHLIGHT : undefined}
                onDragStart={(e) => onDragStart(e, i, name)}
                onDragEnd={onDragEnd}
                onKeyDown={(e) => handleKeyDown(e, name)}
              >
                {name}
              </div>
            ))
          )}
        </div>
      </div>
      <span id="catalogue-add-hint" class="visually-hidden">
        {ADD_HINT}
      </span>
    </section>
  );
}

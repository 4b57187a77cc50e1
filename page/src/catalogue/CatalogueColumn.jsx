import { IconListPlus } from '../icons/icons.jsx';
import { t } from '../i18n.js';

const HIGHLIGHT = { color: '#d1d1d1', backgroundColor: '#b76a6a' };

// The catalogue column: the " Nuevo Item" button and the list of items,
// drawn by position. The item being dragged over the trash is highlighted.
export function CatalogueColumn({
  items,
  listStyle,
  highlighted,
  onNewItem,
  onDragStart,
  onDragEnd,
}) {
  return (
    <section>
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
                draggable
                style={i === highlighted ? HIGHLIGHT : undefined}
                onDragStart={(e) => onDragStart(e, i, name)}
                onDragEnd={onDragEnd}
              >
                {name}
              </div>
            ))
          )}
        </div>
      </div>
    </section>
  );
}

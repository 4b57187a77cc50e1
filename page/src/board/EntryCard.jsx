// One routine entry: the remove mark, the name, and its minutes and seconds.
// The remove mark is a real button (reachable and usable from the keyboard),
// and each label names its own field. The card itself takes the focus too:
// Alt+↑/↓ moves it (also from inside its fields), Delete on the card removes
// it, as its remove mark does.
import { t } from '../ground/i18n.js';

export function EntryCard({ entry, border, onRemove, onMove, onFieldInput }) {
  function handleKeyDown(event) {
    const plain = !event.ctrlKey && !event.metaKey && !event.shiftKey;
    if (plain && event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      event.preventDefault();
      onMove(event.key === 'ArrowUp' ? -1 : 1);
    } else if (plain && !event.altKey && event.key === 'Delete') {
      // In a field Delete edits the text; only on the card does it remove.
      if (event.target !== event.currentTarget) return;
      event.preventDefault();
      onRemove();
    }
  }

  return (
    <div
      class="item-draggabled"
      role="listitem"
      tabIndex={0}
      aria-label={entry.name.trim()}
      aria-describedby="board-card-hint"
      aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown Delete"
      data-entry={entry.id}
      style={{ borderColor: border }}
      onKeyDown={handleKeyDown}
    >
      <button
        type="button"
        class="item-dragged-drop"
        aria-label={t('Quitar {name}', { name: entry.name.trim() })}
        onClick={onRemove}
      >
        X
      </button>
      <div>
        <span>{entry.name}</span>
      </div>
      <TimeField
        id={entry.id}
        field="minutes"
        label={t('Minutos')}
        value={entry.minutes}
        onFieldInput={onFieldInput}
      />
      <TimeField
        id={entry.id}
        field="seconds"
        label={t('Segundos')}
        value={entry.seconds}
        onFieldInput={onFieldInput}
      />
    </div>
  );
}

function TimeField({ id, field, label, value, onFieldInput }) {
  const fieldId = `entry-${id}-${field}`;
  return (
    <div class={`item-time-${field}`}>
      <label for={fieldId}>{label}</label>
      <input
        id={fieldId}
        type="number"
        min="0"
        max="59"
        value={value}
        onInput={(e) => onFieldInput(field, e.currentTarget.value)}
      />
    </div>
  );
}

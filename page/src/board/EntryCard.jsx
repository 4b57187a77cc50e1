// One routine entry: the remove mark, the name, and its minutes and seconds.
// The remove mark is a real button (reachable and usable from the keyboard),
// and each label names its own field.
import { t } from '../i18n.js';
export function EntryCard({ entry, border, onRemove, onFieldInput }) {
  return (
    <div class="item-draggabled" style={{ borderColor: border }}>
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

// One routine entry: the remove mark, the name, and its minutes and seconds.
export function EntryCard({ entry, border, onRemove, onFieldInput }) {
  return (
    <div class="item-draggabled" style={{ borderColor: border }}>
      <div class="item-dragged-drop" onClick={onRemove}>
        X
      </div>
      <div>
        <span>{entry.name}</span>
      </div>
      <TimeField field="minutes" label="Minutos" value={entry.minutes} onFieldInput={onFieldInput} />
      <TimeField field="seconds" label="Segundos" value={entry.seconds} onFieldInput={onFieldInput} />
    </div>
  );
}

function TimeField({ field, label, value, onFieldInput }) {
  return (
    <div class={`item-time-${field}`}>
      <label>{label}</label>
      <input type="number" min="0" max="59" value={value} onInput={(e) => onFieldInput(field, e.currentTarget.value)} />
    </div>
  );
}

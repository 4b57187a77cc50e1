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
      <div class="item-time-minutes">
        <label>Minutos</label>
        <input
          type="number"
          min="0"
          max="59"
          value={entry.minutes}
          onInput={(e) => onFieldInput('minutes', e.currentTarget.value)}
        />
      </div>
      <div class="item-time-seconds">
        <label>Segundos</label>
        <input
          type="number"
          min="0"
          max="59"
          value={entry.seconds}
          onInput={(e) => onFieldInput('seconds', e.currentTarget.value)}
        />
      </div>
    </div>
  );
}

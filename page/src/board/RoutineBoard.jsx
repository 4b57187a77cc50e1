import { EntryCard } from './EntryCard.jsx';

// The drop area holding the routine's entry cards. Any drag may hover it; the
// shell decides whether a drop adds an entry.
export function RoutineBoard({ entries, borders, style, onDrop, onRemove, onFieldInput }) {
  function handleDragOver(event) {
    event.preventDefault();
  }

  function handleDrop(event) {
    event.preventDefault();
    onDrop(event.dataTransfer ? event.dataTransfer.getData('text/plain') : '');
  }

  return (
    <div class="container-items" style={style} onDragOver={handleDragOver} onDrop={handleDrop}>
      {entries.map((entry, i) => (
        <EntryCard
          key={entry.id}
          entry={entry}
          border={borders[i]}
          onRemove={() => onRemove(entry.id)}
          onFieldInput={(field, text) => onFieldInput(entry.id, field, text)}
        />
      ))}
    </div>
  );
}

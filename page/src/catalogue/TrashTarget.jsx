import { useState } from 'preact/hooks';
import { IconTrashX } from '../ground/icons/icons.jsx';

// The drop target that deletes the dragged catalogue item. It exists only
// during a catalogue drag; once hovered it stays at 46 px for that drag.
export function TrashTarget({ onHover, onDelete }) {
  const [state, setState] = useState('idle');

  function handleDragOver(event) {
    event.preventDefault();
    if (state !== 'over') {
      setState('over');
      onHover(true);
    }
  }

  function handleDragLeave() {
    setState('left');
    onHover(false);
  }

  function handleDrop(event) {
    event.preventDefault();
    onDelete();
  }

  const style =
    state === 'idle'
      ? undefined
      : { color: state === 'over' ? 'red' : 'var(--color-delete-item)', fontSize: '46px' };
  return (
    <div
      id="delete-item"
      style={style}
      onDragOver={handleDragOver}
      onDragLeave={handleDragLeave}
      onDrop={handleDrop}
    >
      <IconTrashX style={{ fontSize: '40px' }} />
    </div>
  );
}

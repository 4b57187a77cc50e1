import { useEffect, useRef, useState } from 'preact/hooks';
import { IconCirclePlus } from '../icons/icons.jsx';
import { nameRefusal } from './listText.js';

// The overlay and the add-item form. A refused name keeps the form open with
// its text; an accepted one is handed to `onAdd` and the form closes empty.
export function AddItemForm({ open, onToggle, onAdd }) {
  const [text, setText] = useState('');
  const field = useRef(null);

  // The name field takes the keyboard as soon as the form opens.
  useEffect(() => {
    if (open && field.current) field.current.focus();
  }, [open]);

  function handleOverlayClick() {
    onToggle();
    setText('');
  }

  function handleSubmit(event) {
    event.preventDefault();
    const refusal = nameRefusal(text);
    if (refusal) {
      window.alert(refusal);
      return;
    }
    onAdd(text);
    setText('');
    onToggle();
  }

  return (
    <>
      <div class={open ? 'bkg-dark' : undefined} onClick={handleOverlayClick} />
      {open && (
        <form id="form-additem" onSubmit={handleSubmit}>
          <div>
            <label for="additem-name">Nombre del item</label>
            <input
              id="additem-name"
              type="text"
              autocomplete="off"
              ref={field}
              value={text}
              onInput={(e) => setText(e.currentTarget.value)}
            />
          </div>
          <div>
            <button type="submit" class="btn-add-item">
              <IconCirclePlus style={{ fontSize: '20px' }} /> Agregar
            </button>
          </div>
        </form>
      )}
    </>
  );
}

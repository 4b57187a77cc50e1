import { useEffect, useRef, useState } from 'preact/hooks';
import { IconCirclePlus } from '../icons/icons.jsx';
import { nameRefusal } from './listText.js';
import { trapFocus } from './focus.js';

// The overlay and the add-item form. A refused name keeps the form open with
// its text; an accepted one is handed to `onAdd` and the form closes empty.
// While open the form keeps the keyboard: the name field takes the focus, Tab
// cycles inside the form, Escape closes it like a click on the overlay, and the
// focus goes back to where it was when the form opened. A refusal is told
// with `tell` (the window's notes: a box only while no routine runs).
export function AddItemForm({ open, onToggle, onAdd, tell }) {
  const [text, setText] = useState('');
  const field = useRef(null);
  const form = useRef(null);
  const opener = useRef(null);

  useEffect(() => {
    if (!open) return undefined;
    opener.current = document.activeElement;
    if (field.current) field.current.focus();
    return () => {
      const back = opener.current;
      opener.current = null;
      if (back && back.isConnected && typeof back.focus === 'function') back.focus();
    };
  }, [open]);

  function close() {
    onToggle();
    setText('');
  }

  function handleKeyDown(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    } else if (event.key === 'Tab' || event.code === 'Tab') {
      // (This web view reports Shift+Tab with the key "Unidentified".)
      trapFocus(event, form.current);
    }
  }

  function handleSubmit(event) {
    event.preventDefault();
    const refusal = nameRefusal(text);
    if (refusal) {
      tell(refusal);
      return;
    }
    onAdd(text);
    setText('');
    onToggle();
  }

  return (
    <>
      <div class={open ? 'bkg-dark' : undefined} onClick={close} />
      {open && (
        <form
          id="form-additem"
          ref={form}
          role="dialog"
          aria-modal="true"
          aria-labelledby="additem-label"
          onSubmit={handleSubmit}
          onKeyDown={handleKeyDown}
        >
          <div>
            <label id="additem-label" for="additem-name">
              Nombre del item
            </label>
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

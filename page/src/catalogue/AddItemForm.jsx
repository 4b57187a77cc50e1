import { useState } from 'preact/hooks';
import { IconCirclePlus } from '../ground/icons/icons.jsx';
import { nameRefusal } from './listText.js';
import { DialogForm, NameField } from '../ground/DialogForm.jsx';
import { t } from '../ground/i18n.js';

// The overlay and the add-item form. A refused name keeps the form open with
// its text; an accepted one is handed to `onAdd` and the form closes empty.
// While open the form keeps the keyboard: the name field takes the focus, Tab
// cycles inside the form, Escape closes it like a click on the overlay, and the
// focus goes back to where it was when the form opened. A refusal is told
// with `tell` (the window's notes: a box only while no routine runs).
export function AddItemForm({ open, onToggle, onAdd, tell }) {
  const [text, setText] = useState('');

  function close() {
    onToggle();
    setText('');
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
        <DialogForm
          id="form-additem"
          labelledBy="additem-label"
          onSubmit={handleSubmit}
          onClose={close}
        >
          <div>
            <label id="additem-label" for="additem-name">
              {t('Nombre del item')}
            </label>
            <NameField id="additem-name" value={text} onInput={setText} />
          </div>
          <div>
            <button type="submit" class="btn-add-item">
              <IconCirclePlus style={{ fontSize: '20px' }} /> {t('Agregar')}
            </button>
          </div>
        </DialogForm>
      )}
    </>
  );
}

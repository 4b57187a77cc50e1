import { useEffect, useRef } from 'preact/hooks';
import { FOCUSABLE, trapFocus } from './dialog.js';

// The page's dialogs (the add-item form, "Rutinas"): a form drawn while the
// dialog is open that keeps the keyboard. Its first field takes the focus,
// Tab and Shift+Tab cycle inside it, Escape runs `onClose`, and once it is
// gone the focus goes back to where it was when it opened. `labelledBy` is
// the id of the element naming it.
export function DialogForm({ id, labelledBy, onSubmit, onClose, children }) {
  const form = useRef(null);

  useEffect(() => {
    const opener = document.activeElement;
    form.current?.querySelector(FOCUSABLE)?.focus();
    return () => {
      if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
    };
  }, []);

  function handleKeyDown(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    } else if (event.key === 'Tab' || event.code === 'Tab') {
      // (This web view reports Shift+Tab with the key "Unidentified".)
      trapFocus(event, form.current);
    }
  }

  return (
    <form
      id={id}
      ref={form}
      role="dialog"
      aria-modal="true"
      aria-labelledby={labelledBy}
      onSubmit={onSubmit}
      onKeyDown={handleKeyDown}
    >
      {children}
    </form>
  );
}

// A dialog's one-line name field, holding `value` as typed.
export function NameField({ id, value, onInput }) {
  return (
    <input
      id={id}
      type="text"
      autocomplete="off"
      value={value}
      onInput={(e) => onInput(e.currentTarget.value)}
    />
  );
}

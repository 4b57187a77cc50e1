// The page's dialogs (the add-item form, "Rutinas") keep the keyboard while
// open: the first field takes the focus, Tab and Shift+Tab cycle inside the
// dialog, Escape closes it, and on closing the focus goes back to where it was
// when the dialog opened.
import { useEffect, useRef } from 'preact/hooks';

const FOCUSABLE =
  'input:not([disabled]), button:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

// Which element should take the focus instead of the browser's choice, or null
// to let the browser move it: from the last focusable element Tab goes to the
// first, from the first Shift+Tab goes to the last. `elements` are the
// container's focusable elements in order, `active` the focused one.
export function wrapTarget(elements, active, backwards) {
  if (elements.length === 0) return null;
  const first = elements[0];
  const last = elements[elements.length - 1];
  const inside = elements.includes(active);
  if (backwards && (active === first || !inside)) return last;
  if (!backwards && (active === last || !inside)) return first;
  return null;
}

export function trapFocus(event, container) {
  if (!container) return;
  const elements = [...container.querySelectorAll(FOCUSABLE)];
  const target = wrapTarget(elements, document.activeElement, event.shiftKey);
  if (target) {
    event.preventDefault();
    target.focus();
  }
}

// The focus handling of one dialog. Answers the refs for the dialog's element
// (`dialog`) and the field that takes the focus (`field`), and the dialog's
// keydown handler. `onClose` runs on Escape.
export function useDialog(open, onClose) {
  const dialog = useRef(null);
  const field = useRef(null);

  useEffect(() => {
    if (!open) return undefined;
    const opener = document.activeElement;
    if (field.current) field.current.focus();
    return () => {
      if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
    };
  }, [open]);

  function handleKeyDown(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    } else if (event.key === 'Tab' || event.code === 'Tab') {
      // (This web view reports Shift+Tab with the key "Unidentified".)
      trapFocus(event, dialog.current);
    }
  }

  return { dialog, field, handleKeyDown };
}

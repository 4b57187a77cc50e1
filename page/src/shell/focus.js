import { useLayoutEffect, useRef } from 'preact/hooks';

// Keeping the keyboard's place when the control that has the focus goes away
// or is disabled. Left alone, the browser puts the focus on the page itself:
// Tab starts again from the top, Escape no longer reaches the dialog the
// control was in, and Space becomes the timer's page-wide key.

// Whether nothing in the page holds the focus (the page itself has it).
const focusLost = () => !document.activeElement || document.activeElement === document.body;

// A group of buttons the page disables as it redraws (the timer's): when the
// one with the focus is disabled, its first enabled button takes the focus.
// Spread the answer onto the group's element.
export function useFocusStaysInGroup() {
  const group = useRef(null);
  const held = useRef(null); // the group's element with the focus, if any
  useLayoutEffect(() => {
    const button = held.current;
    if (!button || !button.disabled) return;
    held.current = null;
    if (!focusLost() && document.activeElement !== button) return;
    group.current?.querySelector('button:not([disabled])')?.focus();
  });
  return {
    ref: group,
    onFocusIn: (event) => {
      held.current = event.target;
    },
    // Leaving by the person's doing; a button losing the focus because it was
    // disabled is still held until the redraw has moved the focus on.
    onFocusOut: (event) => {
      if (!event.target.disabled) held.current = null;
    },
  };
}

// A list whose items each have a removing control (a routine's "Eliminar", a
// note's ×): once the item whose control had the focus is gone, the focus goes
// to the same control of the item now in its place, else of the last item,
// else to `fallback()` (an element, or null to leave it). Call
// `removing(index, control)` from the control's click, before removing.
export function useFocusAfterRemoval(selector, fallback) {
  const container = useRef(null);
  const pending = useRef(null); // { index, control } while its removal is awaited
  useLayoutEffect(() => {
    if (!pending.current || pending.current.control.isConnected) return;
    const { index } = pending.current;
    pending.current = null;
    if (!focusLost()) return;
    const controls = [...(container.current?.querySelectorAll(selector) ?? [])];
    const target = controls[Math.min(index, controls.length - 1)] ?? fallback();
    target?.focus();
  });
  return {
    ref: container,
    removing(index, control) {
      pending.current = document.activeElement === control ? { index, control } : null;
    },
  };
}

// A view its opener shows and hides (the Registro): when it closes and takes
// the focus with it (its own close button had it), the opener gets the focus.
// Answers the ref to put on the opener.
export function useFocusBackOnClose(open) {
  const opener = useRef(null);
  const wasOpen = useRef(open);
  useLayoutEffect(() => {
    if (wasOpen.current && !open && focusLost()) opener.current?.focus();
    wasOpen.current = open;
  }, [open]);
  return opener;
}

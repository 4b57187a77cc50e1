// Keeping Tab and Shift+Tab inside a dialog (DialogForm.jsx).
export const FOCUSABLE =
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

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

// Puts the rest of the page out of reach while `element` covers it (the gym
// view): inert, so Tab and clicks find nothing there, and hidden from screen
// readers, which would otherwise read the page underneath. The elements in
// `spared` stay as they are (the live region, which must go on speaking), and
// so does what comes into the page meanwhile beside them. Answers the
// function that gives the page back.
export function hideOthers(element, spared = []) {
  const kept = [element, ...spared].filter(Boolean);
  const hidden = [];
  const watched = [];
  const hide = (child) => {
    if (kept.includes(child) || child.inert || child.getAttribute('aria-hidden') === 'true') return;
    if (kept.some((e) => child.contains(e))) {
      walk(child);
      return;
    }
    child.inert = true;
    child.setAttribute('aria-hidden', 'true');
    hidden.push(child);
  };
  const walk = (parent) => {
    watched.push(parent);
    for (const child of parent.children) hide(child);
  };
  walk(document.body);
  const observer = new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) if (node.nodeType === 1) hide(node);
  });
  for (const parent of watched) observer.observe(parent, { childList: true });
  return () => {
    observer.disconnect();
    for (const child of hidden) {
      child.inert = false;
      child.removeAttribute('aria-hidden');
    }
  };
}

// Before a list's item goes (a routine's "Eliminar", a note's ×), from the
// click on its `control`: when that control has the focus, the same control of
// the next item takes it, else of the one before, else `fallback` (an element,
// or null). The focus stays where the keys still work (in the dialog, where
// Escape closes it) instead of falling to the page. `controls` are the list's
// such controls, in order.
export function focusBeforeRemoving(control, controls, fallback) {
  if (document.activeElement !== control) return;
  const at = controls.indexOf(control);
  (controls[at + 1] ?? controls[at - 1] ?? fallback)?.focus();
}

// Keyboard shortcuts of the timer: Space plays or pauses, R resets, N skips to
// the next entry, + gives the running entry 30 s more. They apply
// only when the keyboard is not busy elsewhere: not while a field takes text
// (a number field included), not while a dialog is open, not with Ctrl, Alt or
// Meta held, and not for a held-down key's repeats. On a focused button or
// switch Space keeps its own meaning (it presses that control).

const TEXT_INPUTS = new Set(['text', 'number', 'search', 'email', 'url', 'tel', 'password']);

function takesText(target) {
  if (!target || !target.tagName) return false;
  const tag = target.tagName.toUpperCase();
  if (tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable) return true;
  return tag === 'INPUT' && TEXT_INPUTS.has(String(target.type || 'text').toLowerCase());
}

function pressable(target) {
  if (!target || !target.tagName) return false;
  const tag = target.tagName.toUpperCase();
  return tag === 'BUTTON' || tag === 'A' || (tag === 'INPUT' && !takesText(target));
}

// 'first' (Play or Pause), 'reset', 'next', 'extend', or null for a key event.
export function shortcutFor(event, { dialogOpen = false } = {}) {
  if (dialogOpen || event.ctrlKey || event.altKey || event.metaKey || event.repeat) return null;
  if (takesText(event.target)) return null;
  if (event.key === ' ' || event.code === 'Space') return pressable(event.target) ? null : 'first';
  if (event.key === 'r' || event.key === 'R') return 'reset';
  if (event.key === 'n' || event.key === 'N') return 'next';
  if (event.key === '+') return 'extend';
  return null;
}

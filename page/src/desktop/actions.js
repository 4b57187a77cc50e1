import { createAnnouncer } from '../ground/announcer.js';

// The desktop's actions as the window's own keys: the timer's press for
// Space, N, + and R (the timer refuses what its buttons would, and says the
// same), or 'gym' for F11's gym view. Anything else is no action of ours.
const PRESSES = { playpause: 'first', next: 'next', extend: 'extend', reset: 'reset' };

export function pressFor(action) {
  if (action === 'gym') return 'gym';
  return Object.hasOwn(PRESSES, action) ? PRESSES[action] : null;
}

// The desktop's global shortcuts as the native side last reported them:
// `status` 'unknown' (nothing said yet), 'starting', 'bound' or 'unavailable'
// (with the desktop's `reason`); `shortcuts` the bound ones as
// { id, description, trigger }, the trigger as the desktop words it.
export function createShortcutsState() {
  const announcer = createAnnouncer();
  let state = { status: 'unknown', reason: null, shortcuts: [] };
  return {
    subscribe: announcer.subscribe,
    get state() {
      return state;
    },
    take(detail) {
      if (!detail || typeof detail.status !== 'string') return;
      const shortcuts = Array.isArray(detail.shortcuts)
        ? detail.shortcuts.filter((s) => s && typeof s.id === 'string')
        : [];
      state = {
        status: detail.status,
        reason: typeof detail.reason === 'string' ? detail.reason : null,
        shortcuts,
      };
      announcer.announce();
    },
  };
}

// A yes/no value with one owner that announces its changes (announcer.js),
// for a flag set from outside the views, such as the settings menu's open
// flag the music panel closes. `set` takes the value or a function of the
// current one, as a view's state setter does.
import { createAnnouncer } from './announcer.js';

export function createFlag(initial = false) {
  const { subscribe, announce } = createAnnouncer();
  let value = initial;
  return {
    get value() {
      return value;
    },
    set(next) {
      const now = typeof next === 'function' ? next(value) : next;
      if (now === value) return;
      value = now;
      announce();
    },
    subscribe,
  };
}

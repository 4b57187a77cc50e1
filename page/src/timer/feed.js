import { createAnnouncer } from '../ground/announcer.js';

// A value with listeners; `set` tells them only about a change, and a new
// listener hears the value at once.
export function createFeed(value) {
  const { subscribe, announce } = createAnnouncer();
  return {
    get value() {
      return value;
    },
    set(next) {
      if (next === value) return;
      value = next;
      announce(next);
    },
    subscribe(listener) {
      const unsubscribe = subscribe(listener);
      listener(value);
      return unsubscribe;
    },
  };
}

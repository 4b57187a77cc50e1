// How the page's owners of state tell their views about a change: listeners
// subscribe (useSubscription.js does it for a view) and the owner announces
// every change itself. `subscribe` answers the function that unsubscribes.
export function createAnnouncer() {
  const listeners = new Set();
  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    announce(...args) {
      for (const listener of listeners) listener(...args);
    },
  };
}

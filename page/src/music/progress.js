// The bar's 1000 ms progress tick. It runs while playback is known and not
// paused, and starts its second afresh whenever the paused flag, the known
// flag or the track length changes, so a new state never gets a short first
// second from the old one.
import { TICK_MS } from './bar.js';

export function createProgressTick({ clock, onTick }) {
  let interval = null;
  let key = null;

  function stop() {
    if (interval !== null) clock.clearInterval(interval);
    interval = null;
  }

  return {
    // Called with the bar after every change of it.
    sync(bar, active = true) {
      const next = active ? `${bar.paused}|${bar.known}|${bar.duration}` : null;
      if (next === key) return;
      key = next;
      stop();
      if (active && !bar.paused && bar.known) interval = clock.setInterval(onTick, TICK_MS);
    },
    stop() {
      key = null;
      stop();
    },
  };
}

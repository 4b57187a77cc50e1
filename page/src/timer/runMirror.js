// What a run shows outside the page's own views: the window's title, the
// screen held awake while it runs, and the page's `onRunning` reaction from
// Play until Reset or the end. Each follows the timer's model and changes
// only when what it shows changes.
import { invoke } from '../ground/bridge.js';
import { titleFor } from './title.js';

// Everything outside the page's logic can be replaced, for tests.
export const browser = {
  hidden: () => document.hidden,
  setTitle: (text) => {
    document.title = text;
  },
  alert: (text) => window.alert(text),
  keepAwake: (awake) => invoke('keep_screen_awake', { awake }),
  later: (fn) => setTimeout(fn, 0),
};

export function createRunMirror({ model, getEntries, page, reactions }) {
  let title = null;
  let awake = false;
  let inRun = false;

  const followRun = () => {
    const now = model.phase === 'running' || model.phase === 'paused';
    if (now === inRun) return;
    inRun = now;
    reactions().onRunning?.(now);
  };

  // The native side holds the screen awake exactly while the routine runs:
  // not paused, not idle after Reset, not finished.
  const keepAwake = () => {
    const wanted = model.phase === 'running';
    if (wanted === awake) return;
    awake = wanted;
    page.keepAwake(wanted).catch((error) => console.error('Screen awake:', error));
  };

  const showTitle = () => {
    const text = titleFor(model.current(getEntries()), getEntries());
    if (text !== title) {
      title = text;
      page.setTitle(text);
    }
  };

  return { followRun, keepAwake, showTitle };
}

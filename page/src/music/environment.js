// The page's real surroundings for the music panel: settings passed by the
// native side, the command bridge, storage, timers, alerts, the window's
// notes and visibility.
import { invoke } from '../ground/bridge.js';
import { copyText } from './setup/clipboard.js';

// `notes` is the window's note list (ground/notes.js); `tell` hands it the
// messages that must not stop a run. `say` is the live region's.
export function pageEnvironment({ notes, say = () => {} } = {}) {
  const settings = window.__corvane?.settings ?? {};
  return {
    settings: {
      spotifyApiUrl: settings.spotifyApiUrl ?? '',
      spotifySdkUrl: settings.spotifySdkUrl ?? '',
      spotifyClientId: settings.spotifyClientId ?? '',
      // The native side's answer: {clientId, from, setAside, readError}.
      spotifyApp: settings.spotifyApp ?? null,
      hostName: settings.hostName ?? '',
    },
    invoke,
    fetch: (...args) => window.fetch(...args),
    storage: window.localStorage,
    clock: {
      now: () => Date.now(),
      setTimeout: (fn, ms) => window.setTimeout(fn, ms),
      clearTimeout: (id) => window.clearTimeout(id),
      setInterval: (fn, ms) => window.setInterval(fn, ms),
      clearInterval: (id) => window.clearInterval(id),
    },
    visibility: {
      hidden: () => document.visibilityState === 'hidden',
      onChange: (listener) => document.addEventListener('visibilitychange', listener),
    },
    alert: (text) => window.alert(text),
    tell: (text, options) => (notes ? notes.tell(text, options) : window.alert(text)),
    // Whether a routine runs now (the notes follow the timer's running flag).
    runGoing: () => Boolean(notes?.running),
    console: window.console,
    say,
    copyText: (text) => copyText(text),
    window,
    document,
    navigator: window.navigator,
  };
}

// Desktop notifications while the window is hidden or minimised: when an
// entry finishes, what finished and what comes next, so the routine can be
// followed without looking at the window. One notification replaces the
// previous one (same tag), so they do not pile up.

import { APP_NAME, windowTitle } from './title.js';
import { durationMs } from '../routine/index.js';
import { t, tn } from '../ground/i18n.js';

const TAG = 'corvane-timer';
const NOTIFICATION_ICON = '/notification-icon.png';
const clean = (name) => String(name).trim();

// { title, body } for a finish event, or null. `entries` are the board's
// entries; `cyclesLeft` is counted before the cycle end that may follow.
export function notificationFor(event, entries, cyclesLeft) {
  if (event.type !== 'entry') return null;
  const done = entries[event.index];
  if (!done) return null;
  const finished = t('Terminó {name}.', { name: clean(done.name) });
  if (event.tone === 'routine')
    return { title: t('Rutina terminada'), body: `${finished} ${t('¡Buen trabajo!')}` };
  const nextIndex = event.tone === 'cycle' ? 0 : event.index + 1;
  const next = entries[nextIndex];
  if (!next) return null;
  const upcoming = windowTitle(next.name, durationMs(next)).replace(` — ${APP_NAME}`, '');
  if (event.tone === 'cycle') {
    const left = cyclesLeft - 1;
    return {
      title: tn('Ciclo terminado: queda {n} ciclo', 'Ciclo terminado: quedan {n} ciclos', left),
      body: `${finished} ${t('Sigue: {next}', { next: upcoming })}`,
    };
  }
  return { title: t('Sigue: {next}', { next: upcoming }), body: finished };
}

// Shows the notifications for `events` when the page is hidden. Never throws.
export function createNotifier({
  hidden = () => document.hidden,
  Notify = globalThis.Notification,
} = {}) {
  let last = null;
  return {
    handle(events, entries, cyclesLeft) {
      if (!hidden() || typeof Notify !== 'function' || Notify.permission !== 'granted') return;
      for (const event of events) {
        const note = notificationFor(event, entries, cyclesLeft);
        if (!note) continue;
        try {
          last?.close?.();
          // A notification's icon is decoded by the web process each time: the
          // 64-pixel icon, not the window's 1024-pixel one (4 MiB a notification).
          last = new Notify(note.title, { body: note.body, tag: TAG, icon: NOTIFICATION_ICON });
        } catch (error) {
          console.error('The notification could not be shown:', error);
        }
      }
    },
    // The window is back: what it shows says it all.
    clear() {
      last?.close?.();
      last = null;
    },
  };
}

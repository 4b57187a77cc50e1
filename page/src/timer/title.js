// The window title: while a routine runs (or is paused) it names the running
// entry and the time left until it finishes, so the run can be followed from
// the task bar; otherwise it is the application's name.

import { twoDigits } from '../ground/format.js';
import { t } from '../ground/i18n.js';

export const APP_NAME = 'Corvane';

// "Sentadillas 0:12": the entry and its time left, rounded up to whole
// seconds, so an entry of 0:30 shows 0:30 at its start and 0:01 in its last
// second.
export function entryAndTimeLeft(name, leftMs) {
  const seconds = Math.ceil(Math.max(0, leftMs) / 1000);
  return `${String(name).trim()} ${Math.floor(seconds / 60)}:${twoDigits(seconds % 60)}`;
}

// "Sentadillas 0:12 — Corvane".
export function windowTitle(name, leftMs) {
  return `${entryAndTimeLeft(name, leftMs)} — ${APP_NAME}`;
}

// What the window says when the person comes back to a routine that paused
// because the machine went to sleep: where it stopped, when it is known.
export function sleepNoteText(current, entries) {
  if (!current) return t('El equipo se suspendió durante la rutina: quedó en pausa.');
  return t('El equipo se suspendió durante la rutina: quedó en pausa en {where}.', {
    where: entryAndTimeLeft(entries[current.index].name, current.leftMs),
  });
}

// The title for the timer's state: `current` is IntervalTimer.current(entries).
export function titleFor(current, entries) {
  if (current === null) return APP_NAME;
  return windowTitle(entries[current.index].name, current.leftMs);
}

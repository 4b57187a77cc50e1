// The routine board: an ordered list of entries, each a copy of a catalogue
// item's name with its own minutes and seconds field texts. The durations
// belong to the entry, so removing one entry leaves the others' durations as
// the user typed them. While a run is under way the list cannot change.
import { t } from '../ground/i18n.js';

export const ALERT_REMOVE_WHILE_RUNNING = t(
  'No se puede eliminar un item mientras el temporizador está en ejecución',
);
export const ALERT_CLEAR_WHILE_RUNNING = t(
  'No se puede eliminar los items mientras el temporizador está en ejecución',
);
export const ALERT_MOVE_WHILE_RUNNING = t(
  'No se puede mover un item mientras el temporizador está en ejecución',
);

let nextId = 1;

export function newEntry(name) {
  return { id: nextId++, name, minutes: '0', seconds: '0' };
}

// A drop adds an entry only for a catalogue drag with a non-empty name while
// no run is under way; every other drop is silently ignored.
export function dropName(entries, { name, fromCatalogue, running }) {
  if (!fromCatalogue || running || !name) return entries;
  return [...entries, newEntry(name)];
}

export function removeEntry(entries, id, running) {
  if (running) return { entries, alert: ALERT_REMOVE_WHILE_RUNNING };
  return { entries: entries.filter((e) => e.id !== id) };
}

// Moves an entry one place up (delta -1) or down (+1), keeping its durations.
// At either end of the board it stays where it is (the same list comes back).
export function moveEntry(entries, id, delta, running) {
  if (running) return { entries, alert: ALERT_MOVE_WHILE_RUNNING };
  const from = entries.findIndex((e) => e.id === id);
  const to = from + delta;
  if (from < 0 || to < 0 || to >= entries.length) return { entries };
  const moved = [...entries];
  moved.splice(from, 1);
  moved.splice(to, 0, entries[from]);
  return { entries: moved };
}

export function clearEntries(entries, running) {
  if (running) return { entries, alert: ALERT_CLEAR_WHILE_RUNNING };
  return { entries: [] };
}

export function setField(entries, id, field, text) {
  return entries.map((e) => (e.id === id ? { ...e, [field]: text } : e));
}

// The kept routines: the board as it was left (entries with their durations,
// the cycle count and the count-in switch) and the routines saved under a name.
// Stored as one JSON text in the routines file (commands read_routines and
// save_routines); the list file is not involved.
//
//   { "version": 1,
//     "board": { "entries": [{ "name", "minutes", "seconds" }], "cycles": 3, "countIn": true },
//     "routines": [{ "name": "Piernas", "entries": [...], "cycles": 3, "countIn": true,
//                    "playlist": { "id": "37i9dQZF1DX76Wlfdnj7AP", "name": "Entreno" } }] }
//
// Durations are kept as the field texts the user typed ("0", "45", ""). A
// named routine may have a Spotify playlist of the user's, its soundtrack;
// the member is left out when there is none. Code that does not know the
// member reads the file as before.
import { t, tn } from '../ground/i18n.js';

export const FORMAT_VERSION = 1;
export const MAX_ROUTINE_NAME = 30;
export const ALERT_NAME_EMPTY = t('El nombre de la rutina no puede estar vacio');
export const ALERT_NAME_TOO_LONG = t('El nombre de la rutina contiene más de {max} caracteres', {
  max: MAX_ROUTINE_NAME,
});
export const ALERT_NOTHING_TO_SAVE = t('No hay items en el tablero para guardar');
export const ALERT_LOAD_WHILE_RUNNING = t(
  'No se puede cargar una rutina mientras el temporizador está en ejecución',
);

const text = (value) =>
  typeof value === 'string'
    ? value
    : typeof value === 'number' && Number.isFinite(value)
      ? String(value)
      : null;

function readEntries(value) {
  if (!Array.isArray(value)) return [];
  const entries = [];
  for (const item of value) {
    if (!item || typeof item.name !== 'string' || item.name === '') continue;
    entries.push({
      name: item.name,
      minutes: text(item.minutes) ?? '0',
      seconds: text(item.seconds) ?? '0',
    });
  }
  return entries;
}

function readCycles(value) {
  return Number.isInteger(value) && value >= 0 && value <= 99 ? value : null;
}

// A routine's playlist: an id and the name it had when chosen (shown while
// the playlist list is not loaded).
function readPlaylist(value) {
  if (!value || typeof value !== 'object' || typeof value.id !== 'string' || value.id === '')
    return null;
  return { id: value.id, name: typeof value.name === 'string' ? value.name : '' };
}

function readSnapshot(value) {
  if (!value || typeof value !== 'object') return null;
  return {
    entries: readEntries(value.entries),
    cycles: readCycles(value.cycles),
    countIn: value.countIn !== false,
  };
}

// Why the stored text cannot be taken as the routines file, or null when it
// can: not JSON, not an object, or a board or routine list of another kind.
// Such a file is set aside before anything is written (routineStore.js).
// Inside a routine or a board, odd values are read as parseRoutines says.
export function routinesDamage(stored) {
  if (!stored) return null;
  let data;
  try {
    data = JSON.parse(stored);
  } catch (error) {
    return String(error);
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return 'not a JSON object';
  if (data.routines != null && !Array.isArray(data.routines)) return '"routines" is not a list';
  if (data.board != null && (typeof data.board !== 'object' || Array.isArray(data.board)))
    return '"board" is not an object';
  return null;
}

// The stored text as { board, routines }. An empty text is a first start; a
// text that cannot be read gives the same, with a console error (the store
// sets such a file aside instead of writing over it).
export function parseRoutines(stored) {
  const empty = { board: null, routines: [] };
  if (!stored) return empty;
  let data;
  try {
    data = JSON.parse(stored);
  } catch (error) {
    console.error('The routines file cannot be read:', error);
    return empty;
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return empty;
  const routines = [];
  for (const item of Array.isArray(data.routines) ? data.routines : []) {
    const snapshot = readSnapshot(item);
    const name = typeof item?.name === 'string' ? item.name.trim() : '';
    if (!snapshot || !name || routines.some((r) => r.name === name)) continue;
    const playlist = readPlaylist(item.playlist);
    routines.push(playlist ? { name, ...snapshot, playlist } : { name, ...snapshot });
  }
  return { board: readSnapshot(data.board), routines };
}

export function serializeRoutines({ board, routines }) {
  return JSON.stringify({ version: FORMAT_VERSION, board, routines });
}

// What the board holds now, in the stored form.
export function snapshot(entries, cycles, countIn) {
  return {
    entries: entries.map(({ name, minutes, seconds }) => ({
      name,
      minutes: String(minutes),
      seconds: String(seconds),
    })),
    cycles: readCycles(cycles),
    countIn: countIn !== false,
  };
}

// Saves the board under `name`: { routines } or { alert }. A routine of the
// same name is replaced in its place, keeping its playlist; a new one goes to
// the end.
export function saveRoutine(routines, name, board) {
  const clean = String(name ?? '').trim();
  if (clean === '') return { alert: ALERT_NAME_EMPTY };
  if (clean.length > MAX_ROUTINE_NAME) return { alert: ALERT_NAME_TOO_LONG };
  if (board.entries.length === 0) return { alert: ALERT_NOTHING_TO_SAVE };
  const at = routines.findIndex((r) => r.name === clean);
  const routine = { name: clean, ...board };
  if (at >= 0 && routines[at].playlist) routine.playlist = routines[at].playlist;
  if (at < 0) return { routines: [...routines, routine] };
  return { routines: routines.map((r, i) => (i === at ? routine : r)) };
}

// Gives the routine `name` the playlist { id, name }, or none for null.
export function setRoutinePlaylist(routines, name, playlist) {
  return routines.map((r) => {
    if (r.name !== name) return r;
    const next = { ...r };
    delete next.playlist;
    if (playlist) next.playlist = { id: playlist.id, name: playlist.name };
    return next;
  });
}

// The saved routine whose entries (names and durations) and cycle count are
// the board's, or null for a board of its own. The board is the routine last
// loaded or saved as long as it has not been changed since.
export function routineFor(routines, board) {
  const key = (r) =>
    JSON.stringify([
      r.entries.map((e) => [e.name, String(e.minutes), String(e.seconds)]),
      r.cycles,
    ]);
  const wanted = key(board);
  return routines.find((r) => key(r) === wanted) ?? null;
}

export function deleteRoutine(routines, name) {
  return routines.filter((r) => r.name !== name);
}

// "3 items · 2 ciclos" for the list of saved routines.
export function summary(routine) {
  const n = routine.entries.length;
  const cycles = routine.cycles ?? 0;
  return `${tn('{n} item', '{n} items', n)} · ${tn('{n} ciclo', '{n} ciclos', cycles)}`;
}

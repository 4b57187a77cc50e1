// A saved routine as a file of its own, to share (extension ".corvane", type
// application/x-corvane-routine):
//
//   { "format": "corvane-routine", "version": 1, "name": "Piernas",
//     "entries": [{ "name": "Sentadillas", "minutes": "0", "seconds": "45" }],
//     "cycles": 3, "countIn": true,
//     "playlist": { "id": "37i9dQZF1DX76Wlfdnj7AP", "name": "Entreno" } }
//
// Durations are the field texts, as the saved routine holds them; `playlist`
// only when the routine has one. A file comes from anyone, so reading it
// checks everything a saved routine would take in and refuses the whole file
// at the first value out of place, saying which.
import { MAX_ROUTINE_NAME } from '../routine/part.js';
import { nameRefusal } from '../routine/index.js';
import { t } from '../ground/i18n.js';

export const FILE_FORMAT = 'corvane-routine';
export const FILE_VERSION = 1;
export const FILE_EXTENSION = '.corvane';
export const MAX_FILE_BYTES = 1024 * 1024;
export const MAX_FILE_ENTRIES = 500;
const MAX_PLAYLIST_TEXT = 200;

// The file's text for a saved routine: two-space JSON with a final newline.
export function routineFileText(routine) {
  const data = {
    format: FILE_FORMAT,
    version: FILE_VERSION,
    name: routine.name,
    entries: routine.entries.map(({ name, minutes, seconds }) => ({
      name,
      minutes: String(minutes),
      seconds: String(seconds),
    })),
    cycles: routine.cycles ?? 0,
    countIn: routine.countIn !== false,
  };
  if (routine.playlist) data.playlist = { id: routine.playlist.id, name: routine.playlist.name };
  return `${JSON.stringify(data, null, 2)}\n`;
}

// C0 and C1 controls, and the line and paragraph separators: nothing a name
// shown on one line may hold.
// eslint-disable-next-line no-control-regex -- finding control characters is the point
const CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;

function plainText(value, max) {
  return typeof value === 'string' && value.length <= max && !CONTROL.test(value);
}

// Minutes and seconds as a field holds them: up to three digits, or empty.
function duration(value) {
  if (typeof value === 'number') return Number.isInteger(value) && value >= 0 && value <= 999;
  return typeof value === 'string' && /^[0-9]{0,3}$/.test(value);
}

function checkEntry(entry, at) {
  const n = at + 1;
  if (!entry || typeof entry !== 'object' || Array.isArray(entry))
    return t('el item {n} no es un item', { n });
  if (typeof entry.name !== 'string' || CONTROL.test(entry.name))
    return t('el nombre del item {n} no es un texto de una línea', { n });
  const refusal = nameRefusal(entry.name);
  if (refusal) return t('item {n}: {why}', { n, why: refusal });
  if (!duration(entry.minutes) || !duration(entry.seconds))
    return t('la duración del item {n} no es un número de 0 a 999', { n });
  return null;
}

// The routine a file's text holds, { routine } as saved routines keep it, or
// { error } saying what is wrong.
export function readRoutineFile(text) {
  if (typeof text !== 'string' || text.length > MAX_FILE_BYTES)
    return { error: t('ocupa más de 1 MiB') };
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return { error: t('no es una rutina de Corvane (no es JSON)') };
  }
  if (!data || typeof data !== 'object' || Array.isArray(data) || data.format !== FILE_FORMAT)
    return { error: t('no es una rutina de Corvane') };
  if (data.version !== FILE_VERSION)
    return {
      error: t('es de una versión del formato que no se conoce ({version})', {
        version: String(data.version),
      }),
    };
  const name = typeof data.name === 'string' ? data.name.trim() : '';
  if (!plainText(data.name, 1000) || name === '' || name.length > MAX_ROUTINE_NAME)
    return {
      error: t('el nombre de la rutina no es un texto de una línea de 1 a {max} caracteres', {
        max: MAX_ROUTINE_NAME,
      }),
    };
  if (!Array.isArray(data.entries) || data.entries.length === 0)
    return { error: t('no tiene items') };
  if (data.entries.length > MAX_FILE_ENTRIES)
    return {
      error: t('tiene {n} items; el máximo es {max}', {
        n: data.entries.length,
        max: MAX_FILE_ENTRIES,
      }),
    };
  for (let i = 0; i < data.entries.length; i++) {
    const error = checkEntry(data.entries[i], i);
    if (error) return { error };
  }
  if (!Number.isInteger(data.cycles) || data.cycles < 0 || data.cycles > 99)
    return { error: t('los ciclos no son un número de 0 a 99') };
  if (data.countIn !== undefined && typeof data.countIn !== 'boolean')
    return { error: t('la cuenta regresiva no es sí o no') };
  const routine = {
    name,
    entries: data.entries.map((e) => ({
      name: e.name,
      minutes: String(e.minutes),
      seconds: String(e.seconds),
    })),
    cycles: data.cycles,
    countIn: data.countIn !== false,
  };
  if (data.playlist !== undefined) {
    const p = data.playlist;
    const valid =
      p &&
      typeof p === 'object' &&
      typeof p.id === 'string' &&
      /^[A-Za-z0-9]{1,64}$/.test(p.id) &&
      plainText(p.name ?? '', MAX_PLAYLIST_TEXT);
    if (!valid) return { error: t('la lista de reproducción no es válida') };
    routine.playlist = { id: p.id, name: p.name ?? '' };
  }
  return { routine };
}

// `name`, or "name (2)", "name (3)"… the first not taken by a saved routine,
// shortened to fit the name's limit.
export function freeName(routines, name) {
  const taken = new Set(routines.map((r) => r.name));
  if (!taken.has(name)) return name;
  for (let n = 2; ; n++) {
    const suffix = ` (${n})`;
    const candidate = `${name.slice(0, MAX_ROUTINE_NAME - suffix.length).trimEnd()}${suffix}`;
    if (!taken.has(candidate)) return candidate;
  }
}

// The file's name from its path, for messages.
export function fileName(path) {
  return (
    String(path ?? '')
      .split('/')
      .pop() || String(path ?? '')
  );
}

// A file dropped on the window, read as text: { text } or { error }. The
// size is checked before anything is read; bytes that are not UTF-8 are
// refused rather than replaced.
export async function readDroppedFile(file) {
  if (file.size > MAX_FILE_BYTES) return { error: t('ocupa más de 1 MiB') };
  const bytes = await file.arrayBuffer();
  try {
    return { text: new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
  } catch {
    return { error: t('no es texto UTF-8') };
  }
}

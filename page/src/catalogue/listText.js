// The catalogue's text form in the list file, and the rules for new names.
// Names are joined by ";" with nothing after the last; there is no escaping,
// which is why a name may not contain ";".
import { t } from '../ground/i18n.js';

export const LIST_FILE = 'list.txt';
export const MAX_NAME_LENGTH = 18;
export const ALERT_TOO_LONG = t('Contiene más de 18 caracteres');
export const ALERT_BLANK = t('El item no puede estar vacio');
export const ALERT_SEPARATOR = t('El item no puede contener el carácter ";"');

export function joinList(names) {
  return names.join(';');
}

// Appending keeps the current text character for character.
export function appendToList(text, name) {
  return text === '' ? name : `${text};${name}`;
}

// Every ";" splits, with no trimming and no skipping of empty pieces.
export function splitList(text) {
  return text === '' ? [] : text.split(';');
}

// The alert text that refuses a typed name, or null when the name is accepted.
// Length counts UTF-16 code units as typed, spaces included.
export function nameRefusal(name) {
  if (name.length > MAX_NAME_LENGTH) return ALERT_TOO_LONG;
  if (name.trim() === '') return ALERT_BLANK;
  if (name.includes(';')) return ALERT_SEPARATOR;
  return null;
}

// The session flag "saveOnline": absent, or the JSON text the page stored.
// It is on when the text parses to anything but false, null, 0 or "".
export const SAVE_ONLINE_KEY = 'saveOnline';

export function saveOnlineState(storedText) {
  if (storedText === null || storedText === undefined) return 'absent';
  let value;
  try {
    value = JSON.parse(storedText);
  } catch {
    return 'on';
  }
  return value ? 'on' : 'off';
}

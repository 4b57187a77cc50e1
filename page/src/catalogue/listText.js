// The catalogue's text form in the list file, and the rules for new names.
// Names are joined by ";" with nothing after the last; there is no escaping,
// which is why a name may not contain ";".
// The rules for a name are the routine's own (a routine file's entries are
// held to them too); they are given on from here for the catalogue.
export {
  ALERT_BLANK,
  ALERT_SEPARATOR,
  ALERT_TOO_LONG,
  MAX_NAME_LENGTH,
  nameRefusal,
} from '../routine/index.js';

export const LIST_FILE = 'list.txt';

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

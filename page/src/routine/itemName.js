// What an item's name may be: the catalogue's new names and the entries of a
// routine read from a file are held to the same rules.
import { t } from '../ground/i18n.js';

export const MAX_NAME_LENGTH = 18;
export const ALERT_TOO_LONG = t('Contiene más de 18 caracteres');
export const ALERT_BLANK = t('El item no puede estar vacio');
export const ALERT_SEPARATOR = t('El item no puede contener el carácter ";"');

// The alert text that refuses a typed name, or null when the name is accepted.
// Length counts UTF-16 code units as typed, spaces included.
export function nameRefusal(name) {
  if (name.length > MAX_NAME_LENGTH) return ALERT_TOO_LONG;
  if (name.trim() === '') return ALERT_BLANK;
  if (name.includes(';')) return ALERT_SEPARATOR;
  return null;
}

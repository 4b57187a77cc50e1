// The page's Spotify token record in local storage: what a stored text means
// at start-up, the record made from a token result of the native side, and
// what such a result says beyond the token. Texts made here never quote the
// answer, so nothing of a token reaches an alert or the console.
import { consentFrom } from './signInLife.js';
import { t } from '../ground/i18n.js';

export const TOKEN_KEY = 'spotify_token_data';
// An older version stored the bare token under this key; it is only removed.
export const OLD_TOKEN_KEY = 'spotify_access_token';
const BAD_ANSWER = t('la respuesta del inicio de sesión no es un token válido');

// What the stored text means at start-up. `kind` is one of:
//   none      nothing stored
//   valid     signed in with `token` until `expiresAt`
//   expired   a record without a future expiry: sign out
//   malformed not a record at all: remove it and the old key quietly
export function readTokenRecord(text, now) {
  if (text === null || text === undefined || text === '') return { kind: 'none' };
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    return { kind: 'malformed' };
  }
  if (record === null || typeof record !== 'object') return { kind: 'malformed' };
  const { access_token: token, expires_at: expiresAt } = record;
  if (typeof token !== 'string' || token === '') return { kind: 'malformed' };
  if (typeof expiresAt === 'number' && now < expiresAt) return { kind: 'valid', token, expiresAt };
  return { kind: 'expired' };
}

// The record to store from the token result text of `login_spotify`. A result
// without `expires_in` gives `expires_at` null: signed in for this run, expired
// at the next start. Throws an Error with a text safe to show and log.
export function recordFromTokenResult(text, now) {
  let result;
  try {
    result = JSON.parse(text);
  } catch {
    throw new Error(BAD_ANSWER);
  }
  if (result === null || typeof result !== 'object') throw new Error(BAD_ANSWER);
  const token = result.access_token;
  if (typeof token !== 'string' || token === '') throw new Error(BAD_ANSWER);
  const expiresAt = typeof result.expires_in === 'number' ? now + result.expires_in * 1000 : null;
  return { access_token: token, expires_at: Number.isFinite(expiresAt) ? expiresAt : null };
}

// What a token result says beyond the token (the native side adds these):
// the consent date of the kept sign-in, why its refresh token could not be
// kept, and a damaged file set aside.
export function tokenFacts(text) {
  let result;
  try {
    result = JSON.parse(text);
  } catch {
    return { consentedAt: null, keepError: null, setAside: null };
  }
  const setAside = result?.set_aside;
  return {
    consentedAt: consentFrom(result?.consented_at),
    keepError: typeof result?.keep_error === 'string' ? result.keep_error : null,
    setAside:
      setAside && typeof setAside.file === 'string' && typeof setAside.copy === 'string'
        ? { file: setAside.file, copy: setAside.copy }
        : null,
  };
}

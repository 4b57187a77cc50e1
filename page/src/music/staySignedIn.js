// Keeps the page signed in without the browser: the native side keeps the
// refresh token of each sign-in, and `refresh_spotify` trades it for a new
// access token. That happens at start-up when the stored record is missing or
// expired, a few minutes before the current token expires, and once when the
// Web API answers 401. Only one refresh runs at a time; a sign-out or a newer
// sign-in (`stop()`) drops the answer of one still running, whatever it says:
// it was asked with a refresh token the person has since replaced or
// forgotten.
import { t } from '../ground/i18n.js';

export const REFRESH_AHEAD_MS = 5 * 60 * 1000;
// Texts of the native side: the grant has ended, or nothing is kept.
export const SIGN_IN_EXPIRED = 'Sign-in expired';
export const NO_KEPT_SIGN_IN = 'No kept sign-in';
// A damaged kept file was set aside: this, its path, a line break, the copy's path.
export const SET_ASIDE = 'Kept sign-in set aside: ';
export const ALERT_SIGN_IN_AGAIN = t(
  'La sesión de Spotify terminó (Spotify la da por vencida a los seis meses o cuando se revoca el acceso). ' +
    'Vuelva a iniciar sesión desde el menú de ajustes.',
);

// `onRecord(record, text)` receives each new token record { access_token,
// expires_at } and the answer's text; `onEnded()` runs when the grant has
// ended (the kept token is already gone); `onSetAside(file, copy)` when the
// kept sign-in's file was damaged and set aside (nothing was kept).
export function createTokenRefresher({
  invoke,
  clientId,
  clock,
  toRecord,
  onRecord,
  onEnded,
  onSetAside = () => {},
  console,
}) {
  let running = null;
  let generation = 0;
  let timer = null;

  function clearTimer() {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  }

  // Trades the kept refresh token; answers the new access token, or null.
  function refresh() {
    if (running) return running;
    const mine = generation;
    // The client id may change while the page runs (a getter), or not.
    const id = typeof clientId === 'function' ? clientId() : clientId;
    const asked = invoke('refresh_spotify', { clientId: id })
      .then((text) => {
        if (mine !== generation) return null;
        const record = toRecord(text, clock.now());
        onRecord(record, text);
        return record.access_token;
      })
      .catch((error) => {
        if (mine !== generation) return null;
        const text = error instanceof Error ? error.message : String(error);
        if (text === SIGN_IN_EXPIRED) onEnded();
        else if (text.startsWith(SET_ASIDE)) {
          const [file, copy] = text.slice(SET_ASIDE.length).split('\n');
          onSetAside(file, copy ?? '');
        } else if (text !== NO_KEPT_SIGN_IN) console.error('Token refresh failed:', text);
        return null;
      })
      .finally(() => {
        // A dropped refresh that ends after a newer one began leaves it be.
        if (running === asked) running = null;
      });
    running = asked;
    return asked;
  }

  return {
    refresh,

    // Plans the next refresh a few minutes before `expiresAt` (ms since the
    // epoch); a record without an expiry plans none.
    schedule(expiresAt) {
      clearTimer();
      if (typeof expiresAt !== 'number' || !Number.isFinite(expiresAt)) return;
      const delay = Math.max(0, expiresAt - REFRESH_AHEAD_MS - clock.now());
      timer = clock.setTimeout(() => {
        timer = null;
        refresh();
      }, delay);
    },

    // Sign-out, or a newer sign-in: no planned refresh, and the answer of a
    // running one is dropped.
    stop() {
      clearTimer();
      generation += 1;
      running = null;
    },
  };
}

// The Spotify session: the start-up restore of the token record
// (tokenRecord.js), sign-in through the native `login_spotify` command and
// sign-out. It owns the access token, the waiting sign-in and the kept
// sign-in's consent date, and announces each change of them itself.
// No token and no token result is ever written to the console: log lines
// carry error texts only, and the texts made here never quote the answer.

import { createAnnouncer } from '../ground/announcer.js';
import { ALERT_SIGN_IN_AGAIN, createTokenRefresher } from './staySignedIn.js';
import { CONSENT_KEY, REMINDED_KEY, consentFrom, takeReminder } from './signInLife.js';
import {
  OLD_TOKEN_KEY,
  TOKEN_KEY,
  readTokenRecord,
  recordFromTokenResult,
  tokenFacts,
} from './tokenRecord.js';
import {
  ALERT_BAD_CLIENT_ID,
  ALERT_LOGIN_OK,
  ALERT_NO_CLIENT_ID,
  forgetFailedText,
  loginFailedText,
  notKeptText,
  setAsideText,
} from './sessionTexts.js';
import { t } from '../ground/i18n.js';

export const CANCELLED = 'Sign-in cancelled';

const CLIENT_ID = /^[0-9a-f]{32}$/;

export { ALERT_SIGN_IN_AGAIN } from './staySignedIn.js';
export * from './sessionTexts.js';

// Refusal of the configured client id before any sign-in starts, or null.
export function clientIdProblem(clientId) {
  if (typeof clientId !== 'string' || clientId.trim() === '') return ALERT_NO_CLIENT_ID;
  if (!CLIENT_ID.test(clientId)) return ALERT_BAD_CLIENT_ID;
  return null;
}

const errorText = (error) => (error instanceof Error ? error.message : String(error));

// The session's state and operations. `setToken(token, previous)` is told
// every token the session takes, once `session.token` holds it (the panel
// starts and stops what runs while signed in); `setSettings` is the page's
// root state (the settings menu). With a `clock` (timers), the session also
// stays signed in through the refresh token the native side keeps: see
// staySignedIn.js. Messages go through `tell` (the window's notes: a click's
// answer is an alert unless a routine runs; background ones are always a
// note); without it, `alert`. `onSignedOut` runs on the person's sign-out only.
// `onSetup(error)` is asked first about a sign-in that cannot start (no usable
// client id: null) or failed (its error text); answering true means the
// Spotify set-up has taken it over and the session says nothing.
export function createSession({
  storage,
  invoke,
  clientId,
  now,
  clock,
  alert,
  tell,
  console,
  setToken = () => {},
  setSettings,
  onSignedOut,
  onSetup = () => false,
}) {
  let currentClientId = clientId;
  const { subscribe, announce } = createAnnouncer();
  const say = tell ?? ((text) => alert(text));
  const sayInBackground = (text) => say(text, { background: true });

  const refresher = clock
    ? createTokenRefresher({
        invoke,
        clientId: () => currentClientId,
        clock,
        toRecord: recordFromTokenResult,
        onRecord: (record, text) => {
          storage.setItem(TOKEN_KEY, JSON.stringify(record));
          takeToken(record.access_token);
          refresher.schedule(record.expires_at);
          takeFacts(text, { signIn: false });
        },
        onEnded: () => {
          forgetRecord();
          storage.removeItem(CONSENT_KEY);
          showConsent();
          sayInBackground(ALERT_SIGN_IN_AGAIN);
        },
        onSetAside: (file, copy) => sayInBackground(setAsideText(file, copy, { signedOut: true })),
        console,
      })
    : null;

  // Forgets the page's token; the kept refresh token stays.
  function forgetRecord() {
    refresher?.stop();
    storage.removeItem(TOKEN_KEY);
    storage.removeItem(OLD_TOKEN_KEY);
    takeToken(null);
    setSettings(false);
  }

  // The kept sign-in's consent date, as the menu shows it; and the reminder
  // in its last week.
  function showConsent() {
    session.consentedAt = consentFrom(storage.getItem(CONSENT_KEY));
    const reminder = takeReminder(storage, session.consentedAt, now());
    if (reminder) sayInBackground(reminder);
    announce();
  }

  // What a token result says beyond the token. A sign-in whose refresh token
  // was kept nowhere holds for this run only: no date to show.
  function takeFacts(text, { signIn }) {
    const facts = tokenFacts(text);
    if (facts.consentedAt !== null) storage.setItem(CONSENT_KEY, String(facts.consentedAt));
    else if (signIn) storage.removeItem(CONSENT_KEY);
    if (facts.keepError) sayInBackground(notKeptText(facts.keepError));
    if (facts.setAside)
      sayInBackground(setAsideText(facts.setAside.file, facts.setAside.copy, { signedOut: false }));
    showConsent();
  }

  // A record that is missing, expired or unreadable: a kept sign-in, if
  // there is one, gives a new token without the browser.
  function refreshQuietly() {
    if (refresher && !clientIdProblem(currentClientId)) refresher.refresh();
  }

  const session = {
    subscribe,
    token: null,
    waiting: false,
    // When the person gave consent for the kept sign-in (ms), or null.
    consentedAt: null,

    // Runs first at start-up, synchronously; only a missing or expired
    // record asks the native side for a kept sign-in.
    restoreToken() {
      const found = readTokenRecord(storage.getItem(TOKEN_KEY), now());
      if (found.kind === 'valid') {
        takeToken(found.token);
        refresher?.schedule(found.expiresAt);
        if (refresher) showConsent();
        return;
      }
      if (found.kind === 'expired') forgetRecord();
      else if (found.kind === 'malformed') {
        storage.removeItem(TOKEN_KEY);
        storage.removeItem(OLD_TOKEN_KEY);
      } else if (storage.getItem(OLD_TOKEN_KEY)) storage.removeItem(OLD_TOKEN_KEY);
      refreshQuietly();
    },

    // A new token now (the Web API answered 401): answers it, or null. A
    // sign-in that ends meanwhile drops the refresh; its token is the answer.
    refreshNow() {
      if (!refresher || clientIdProblem(currentClientId)) return Promise.resolve(null);
      const before = session.token;
      return refresher
        .refresh()
        .then((token) => token ?? (session.token !== before ? session.token : null));
    },

    // One sign-in at a time: while one waits for the browser, a second click
    // does nothing (the menu shows the waiting line and a cancel button).
    async handleSpotifyLogin() {
      setSettings(false);
      if (session.waiting) return;
      const problem = clientIdProblem(currentClientId);
      if (problem) {
        if (!onSetup(null)) say(problem);
        return;
      }
      const clientId = currentClientId;
      setWaiting(true);
      try {
        const text = await invoke('login_spotify', { clientId });
        const record = recordFromTokenResult(text, now());
        storage.setItem(TOKEN_KEY, JSON.stringify(record));
        // Only the newest sign-in decides: a refresh still out was asked with
        // the grant this one replaces, and its answer, token or refusal, is
        // dropped.
        refresher?.stop();
        setWaiting(false);
        takeToken(record.access_token);
        refresher?.schedule(record.expires_at);
        if (refresher) takeFacts(text, { signIn: true });
        say(ALERT_LOGIN_OK);
      } catch (error) {
        setWaiting(false);
        const text = errorText(error);
        if (text === CANCELLED) {
          console.log('Inicio de sesión cancelado');
          return;
        }
        console.error('Login Failed:', text);
        if (!onSetup(text)) say(loginFailedText(text));
      }
    },

    // Ends the waiting sign-in at once; its `login_spotify` call then fails
    // with the cancel text, which shows no alert.
    async handleCancelLogin() {
      try {
        await invoke('cancel_login_spotify', {});
      } catch (error) {
        console.error('Cancel sign-in failed:', errorText(error));
        say(t('No se pudo cancelar el inicio de sesión: {error}', { error: errorText(error) }));
      }
    },

    // The client id the session signs in with.
    get clientId() {
      return currentClientId;
    },

    // Another Spotify application (or none): the sign-in of the old one is
    // forgotten here as at a sign-out (the native side forgets its kept
    // refresh token when it keeps the new id).
    useClientId(id) {
      if (id === currentClientId) return;
      currentClientId = id;
      if (session.token || session.consentedAt !== null) {
        forgetRecord();
        onSignedOut?.();
        storage.removeItem(CONSENT_KEY);
        storage.removeItem(REMINDED_KEY);
        showConsent();
      }
      announce();
    },

    // The person's sign-out: forgets the token, and asks the native side to
    // forget the kept refresh token; nothing is sent to Spotify. A keyring
    // that refuses is said in a note: the sign-in may still be kept there.
    handleSpotifyLogout() {
      forgetRecord();
      onSignedOut?.();
      if (refresher) {
        storage.removeItem(CONSENT_KEY);
        storage.removeItem(REMINDED_KEY);
        showConsent();
        Promise.resolve(invoke('forget_spotify', {})).catch((error) => {
          console.error('Forget sign-in failed:', errorText(error));
          sayInBackground(forgetFailedText(errorText(error)));
        });
      }
    },
  };

  function setWaiting(value) {
    session.waiting = value;
    announce();
  }

  function takeToken(token) {
    const previous = session.token;
    session.token = token || null;
    setToken(session.token, previous);
    announce();
  }

  return session;
}

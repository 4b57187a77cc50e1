import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  NO_KEPT_SIGN_IN,
  REFRESH_AHEAD_MS,
  SIGN_IN_EXPIRED,
  createTokenRefresher,
} from '../../page/src/music/staySignedIn.js';
import {
  ALERT_SIGN_IN_AGAIN,
  createSession,
  forgetFailedText,
  notKeptText,
  setAsideText,
} from '../../page/src/music/session.js';
import { TOKEN_KEY } from '../../page/src/music/tokenRecord.js';
import {
  CONSENT_KEY,
  REMINDED_KEY,
  reminderText,
  signInEnds,
  takeReminder,
  validUntilText,
} from '../../page/src/music/signInLife.js';
import { createMusicPanel } from '../../page/src/music/panel.js';
import { DEVICE_KEY } from '../../page/src/music/devices.js';
import { fakeEnv } from './music_fakes.mjs';

const NOW = 1_700_000_000_000;

// A clock whose timers run only when the test moves time on.
function fakeClock() {
  const clock = { time: NOW, timers: new Map(), next: 1 };
  clock.now = () => clock.time;
  clock.setTimeout = (fn, ms) => {
    clock.timers.set(clock.next, { fn, at: clock.time + ms });
    return clock.next++;
  };
  clock.clearTimeout = (id) => clock.timers.delete(id);
  clock.advance = (ms) => {
    clock.time += ms;
    for (const [id, timer] of [...clock.timers]) {
      if (timer.at <= clock.time) {
        clock.timers.delete(id);
        timer.fn();
      }
    }
  };
  return clock;
}

function rig(answer) {
  const r = { calls: 0, records: [], ended: 0, errors: [], clock: fakeClock() };
  let release;
  r.refresher = createTokenRefresher({
    clientId: 'id',
    clock: r.clock,
    invoke: (cmd, args) => {
      assert.equal(cmd, 'refresh_spotify');
      assert.deepEqual(args, { clientId: 'id' });
      r.calls += 1;
      return new Promise((resolve, reject) => {
        release = () => (answer instanceof Error ? reject(answer) : resolve(answer));
      });
    },
    toRecord: (text, now) => ({
      access_token: JSON.parse(text).access_token,
      expires_at: now + 3600_000,
    }),
    onRecord: (record) => r.records.push(record),
    onEnded: () => {
      r.ended += 1;
    },
    console: { error: (...a) => r.errors.push(a.join(' ')) },
  });
  r.release = () => release();
  return r;
}

const ok = JSON.stringify({ access_token: 'new', token_type: 'bearer', expires_in: 3600 });

test('one refresh at a time; its token reaches the page', async () => {
  const r = rig(ok);
  const first = r.refresher.refresh();
  const second = r.refresher.refresh(); // a 401 while the first runs
  assert.equal(r.calls, 1);
  r.release();
  assert.equal(await first, 'new');
  assert.equal(await second, 'new');
  assert.deepEqual(r.records, [{ access_token: 'new', expires_at: NOW + 3600_000 }]);
});

test('each failure has its own outcome', async () => {
  const cases = [
    // [rejection, grant ended, console errors]
    [SIGN_IN_EXPIRED, 1, 0],
    [NO_KEPT_SIGN_IN, 0, 0],
    ['Request failed', 0, 1],
  ];
  for (const [text, ended, errors] of cases) {
    const r = rig(new Error(text));
    const pending = r.refresher.refresh();
    r.release();
    assert.equal(await pending, null, text);
    assert.equal(r.ended, ended, text);
    assert.equal(r.errors.length, errors, text);
    assert.deepEqual(r.records, [], text);
  }
});

test('the planned refresh runs a few minutes before the expiry; sign-out cancels it and drops late answers', async () => {
  const r = rig(ok);
  r.refresher.schedule(NOW + 3600_000);
  r.clock.advance(3600_000 - REFRESH_AHEAD_MS - 1);
  assert.equal(r.calls, 0);
  r.clock.advance(1);
  assert.equal(r.calls, 1);
  r.refresher.stop(); // signed out while it runs
  r.release();
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(r.records, []);

  r.refresher.schedule(NOW); // already due: at once
  r.clock.advance(0);
  assert.equal(r.calls, 2);
  r.refresher.schedule(null); // a record without expiry plans nothing
  assert.equal(r.clock.timers.size, 0);
});

test('after a stop, the refresh dropped then ending does not let a second one run beside the newer', async () => {
  const answers = [];
  const refresher = createTokenRefresher({
    clientId: 'id',
    clock: fakeClock(),
    invoke: () => new Promise((resolve) => answers.push(() => resolve(ok))),
    toRecord: (text, now) => ({ access_token: JSON.parse(text).access_token, expires_at: now }),
    onRecord() {},
    onEnded() {},
    console: { error() {} },
  });
  refresher.refresh();
  refresher.stop(); // a newer sign-in
  const newer = refresher.refresh();
  answers[0](); // the dropped one ends
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(refresher.refresh(), newer, 'a 401 now joins the refresh still out');
  assert.equal(answers.length, 2);
});

// The session with timers: start-up, sign-out and an ended grant.

function sessionRig({ stored = {}, refresh, login, forget = null, time }) {
  const map = new Map(Object.entries(stored));
  const r = {
    map,
    calls: [],
    alerts: [],
    notes: [],
    signedOut: 0,
    token: undefined,
    clock: fakeClock(),
  };
  if (time !== undefined) r.clock.time = time;
  r.session = createSession({
    storage: {
      getItem: (k) => map.get(k) ?? null,
      setItem: (k, v) => map.set(k, v),
      removeItem: (k) => map.delete(k),
    },
    invoke: (cmd) => {
      r.calls.push(cmd);
      const answer = { refresh_spotify: refresh, login_spotify: login, forget_spotify: forget }[
        cmd
      ];
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer ?? null);
    },
    clientId: '0123456789abcdef0123456789abcdef',
    now: r.clock.now,
    clock: r.clock,
    alert: (text) => r.alerts.push(text),
    tell: (text, options) => (options?.background ? r.notes.push(text) : r.alerts.push(text)),
    console: { log() {}, error() {} },
    setToken: (t) => {
      r.token = t;
    },
    setSettings() {},
    onSignedOut: () => {
      r.signedOut += 1;
    },
  });
  return r;
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('start-up: an expired or missing record with a kept sign-in refreshes without the browser', async () => {
  for (const stored of [
    {},
    { [TOKEN_KEY]: JSON.stringify({ access_token: 'old', expires_at: NOW - 1 }) },
  ]) {
    const r = sessionRig({ stored, refresh: ok });
    r.session.restoreToken();
    await settle();
    assert.deepEqual(r.calls, ['refresh_spotify']);
    assert.equal(r.token, 'new');
    assert.deepEqual(JSON.parse(r.map.get(TOKEN_KEY)), {
      access_token: 'new',
      expires_at: NOW + 3600_000,
    });
    assert.deepEqual(r.alerts, []);
  }
  // A valid record asks nobody now, and plans its refresh.
  const r = sessionRig({
    stored: { [TOKEN_KEY]: JSON.stringify({ access_token: 'a', expires_at: NOW + 3600_000 }) },
  });
  r.session.restoreToken();
  assert.deepEqual(r.calls, []);
  assert.equal(r.clock.timers.size, 1);
});

test('an ended grant signs out with its message; sign-out forgets the kept sign-in', async () => {
  const r = sessionRig({ refresh: new Error(SIGN_IN_EXPIRED), stored: { [CONSENT_KEY]: '5' } });
  r.session.restoreToken();
  await settle();
  assert.equal(r.token, null);
  // A message from the background: a note, never an alert that would stop a run.
  assert.deepEqual(r.notes, [ALERT_SIGN_IN_AGAIN]);
  assert.deepEqual(r.alerts, []);
  assert.equal(r.map.has(CONSENT_KEY), false);
  assert.equal(r.signedOut, 0, 'not the person signing out');

  const s = sessionRig({
    stored: { [TOKEN_KEY]: JSON.stringify({ access_token: 'a', expires_at: NOW + 3600_000 }) },
  });
  s.session.restoreToken();
  s.session.handleSpotifyLogout();
  assert.deepEqual(s.calls, ['forget_spotify']);
  assert.equal(s.clock.timers.size, 0, 'no refresh planned after sign-out');
  assert.equal(s.map.has(TOKEN_KEY), false);
  assert.equal(s.signedOut, 1);
});

test('only the newest sign-in decides: a refresh still out when a sign-in ends cannot undo it', async () => {
  const signIn = JSON.stringify({
    access_token: 'signed',
    token_type: 'bearer',
    expires_in: 3600,
    consented_at: NOW,
  });
  const late = JSON.stringify({ access_token: 'late', token_type: 'bearer', expires_in: 60 });
  const cases = [
    // [how the older refresh ends, after the sign-in]
    ['refused: the old grant ended', (answer) => answer.reject(new Error(SIGN_IN_EXPIRED))],
    ['answered with a token', (answer) => answer.resolve(late)],
    ['found nothing kept', (answer) => answer.reject(new Error(NO_KEPT_SIGN_IN))],
  ];
  for (const [what, end] of cases) {
    const answer = {};
    answer.promise = new Promise((resolve, reject) => Object.assign(answer, { resolve, reject }));
    const r = sessionRig({ refresh: answer.promise, login: signIn });
    r.session.restoreToken(); // nothing stored: the kept sign-in is asked for
    await r.session.handleSpotifyLogin();
    assert.equal(r.token, 'signed', what);
    end(answer);
    await settle();
    await settle();
    assert.equal(r.token, 'signed', what);
    assert.equal(JSON.parse(r.map.get(TOKEN_KEY)).access_token, 'signed', what);
    assert.equal(r.session.consentedAt, NOW, what);
    assert.deepEqual(r.notes, [], what);
    assert.deepEqual(r.alerts, ['Login Successful!'], what);
    // The sign-in's own refresh is still planned, a few minutes before its expiry.
    assert.deepEqual(
      [...r.clock.timers.values()].map((timer) => timer.at),
      [NOW + 3600_000 - REFRESH_AHEAD_MS],
      what,
    );
  }
});

test('a 401 whose refresh a newer sign-in dropped is sent again with the new token', async () => {
  const answer = {};
  answer.promise = new Promise((resolve) => (answer.resolve = resolve));
  const r = sessionRig({
    refresh: answer.promise,
    login: JSON.stringify({ access_token: 'signed', token_type: 'bearer', expires_in: 3600 }),
    stored: { [TOKEN_KEY]: JSON.stringify({ access_token: 'a', expires_at: NOW + 3600_000 }) },
  });
  r.session.restoreToken();
  const retry = r.session.refreshNow(); // the Web API answered 401
  await r.session.handleSpotifyLogin();
  answer.resolve(ok);
  assert.equal(await retry, 'signed');
  assert.equal(r.token, 'signed');
});

// The consent date: Spotify ends a grant six months after it, refreshes or not.

test('six months after the consent, never later: the date the menu shows', () => {
  const local = (y, m, d, h = 12) => new Date(y, m - 1, d, h).getTime();
  const cases = [
    [local(2026, 12, 14), '14 de junio de 2027'],
    [local(2026, 8, 31), '28 de febrero de 2027'],
    [local(2027, 8, 31), '29 de febrero de 2028'],
    [local(2027, 3, 31), '30 de septiembre de 2027'],
    [local(2027, 1, 1, 0), '1 de julio de 2027'],
  ];
  for (const [consent, shown] of cases) {
    assert.equal(validUntilText(consent), `Sesión válida hasta el ${shown}`);
    assert.ok(signInEnds(consent) > consent);
  }
});

test('the reminder: only in the last seven days, at most once a day', () => {
  const consent = new Date(2026, 11, 14, 12).getTime();
  const ends = signInEnds(consent);
  const day = 24 * 3600_000;
  const storage = new Map();
  const store = {
    getItem: (k) => storage.get(k) ?? null,
    setItem: (k, v) => storage.set(k, v),
  };
  const seen = [];
  for (const at of [
    ends - 8 * day, // too early
    ends - 7 * day + 1000, // the first day of the last week
    ends - 7 * day + 2000, // the same day again
    ends - 6 * day + 1000, // the next day
    ends + 1000, // ended: the refresh's invalid_grant says so
  ]) {
    seen.push(takeReminder(store, consent, at));
  }
  assert.deepEqual(seen, [null, reminderText(consent), null, reminderText(consent), null]);
  assert.equal(takeReminder(store, null, ends - day), null);
});

test('the consent date comes with every token; the menu sees it, the last week brings a note', async () => {
  const consent = new Date(2026, 11, 14, 12).getTime();
  const inLastWeek = signInEnds(consent) - 3 * 24 * 3600_000;
  const answer = JSON.stringify({
    access_token: 'new',
    token_type: 'bearer',
    expires_in: 3600,
    consented_at: consent,
  });
  const r = sessionRig({ refresh: answer, time: inLastWeek });
  r.session.restoreToken();
  await settle();
  assert.equal(r.token, 'new');
  assert.equal(r.session.consentedAt, consent);
  assert.equal(r.map.get(CONSENT_KEY), String(consent));
  assert.deepEqual(r.notes, [reminderText(consent)]);
  assert.deepEqual(r.alerts, []);
  assert.ok(r.map.has(REMINDED_KEY));

  // The planned refresh an hour later is the same day: no second note.
  r.clock.advance(3600_000);
  await settle();
  assert.deepEqual(r.calls, ['refresh_spotify', 'refresh_spotify']);
  assert.equal(r.notes.length, 1);

  // Sign-out forgets the date and the reminder's day.
  r.session.handleSpotifyLogout();
  assert.equal(r.session.consentedAt, null);
  assert.equal(r.map.has(CONSENT_KEY), false);
  assert.equal(r.map.has(REMINDED_KEY), false);
});

test('a sign-in: its date is kept; one kept nowhere, or a file set aside, is said in a note', async () => {
  const login = (extra) =>
    JSON.stringify({ access_token: 'A', token_type: 'bearer', expires_in: 3600, ...extra });
  const kept = sessionRig({ login: login({ consented_at: NOW }) });
  await kept.session.handleSpotifyLogin();
  assert.equal(kept.session.consentedAt, NOW);
  assert.deepEqual(kept.notes, []);

  const lost = sessionRig({
    login: login({
      keep_error: 'Refused',
      set_aside: { file: '/d/f.json', copy: '/d/f.json.damaged-1' },
    }),
    stored: { [CONSENT_KEY]: '5' },
  });
  await lost.session.handleSpotifyLogin();
  assert.equal(lost.token, 'A', 'the sign-in stands');
  assert.equal(lost.session.consentedAt, null, 'no date for a sign-in kept nowhere');
  assert.equal(lost.map.has(CONSENT_KEY), false);
  assert.deepEqual(lost.notes, [
    notKeptText('Refused'),
    setAsideText('/d/f.json', '/d/f.json.damaged-1', { signedOut: false }),
  ]);
  assert.ok(lost.notes[1].includes('/d/f.json.damaged-1'));
  assert.deepEqual(lost.alerts, ['Login Successful!']);
});

test('a damaged kept file at start-up, and a keyring that refuses the sign-out, are said in notes', async () => {
  const r = sessionRig({
    refresh: new Error('Kept sign-in set aside: /d/f.json\n/d/f.json.damaged-2'),
  });
  r.session.restoreToken();
  await settle();
  assert.equal(r.token, undefined);
  assert.deepEqual(r.notes, [
    setAsideText('/d/f.json', '/d/f.json.damaged-2', { signedOut: true }),
  ]);

  const s = sessionRig({
    stored: { [TOKEN_KEY]: JSON.stringify({ access_token: 'a', expires_at: NOW + 3600_000 }) },
    forget: new Error('Access denied'),
  });
  s.session.restoreToken();
  s.session.handleSpotifyLogout();
  await settle();
  assert.equal(s.token, null);
  assert.deepEqual(s.notes, [forgetFailedText('Access denied')]);
  assert.deepEqual(s.alerts, []);
});

test('the remembered device survives a start-up with an hour-old record; the sign-out forgets it', async () => {
  const env = fakeEnv({
    stored: {
      [TOKEN_KEY]: JSON.stringify({ access_token: 'old', expires_at: NOW - 3600_000 }),
      [DEVICE_KEY]: 'phone',
    },
  });
  env.invoke = async (cmd) =>
    cmd === 'refresh_spotify'
      ? JSON.stringify({ access_token: 'new', token_type: 'bearer', expires_in: 3600 })
      : null;
  const panel = createMusicPanel({ env, setSettings() {} });
  panel.restoreToken();
  await settle();
  assert.equal(panel.state.token, 'new');
  assert.equal(env.storage.getItem(DEVICE_KEY), 'phone');

  panel.handleSpotifyLogout();
  assert.equal(env.storage.getItem(DEVICE_KEY), null);
});

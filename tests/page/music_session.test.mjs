import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ALERT_BAD_CLIENT_ID,
  ALERT_LOGIN_OK,
  ALERT_NO_CLIENT_ID,
  CANCELLED,
  createSession,
  loginFailedText,
} from '../../page/src/music/session.js';
import {
  OLD_TOKEN_KEY,
  TOKEN_KEY,
  recordFromTokenResult,
} from '../../page/src/music/tokenRecord.js';

const CLIENT = '0123456789abcdef0123456789abcdef';
const NOW = 1_700_000_000_000;

function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
  };
}

// A session with every outside part recorded. `answers` is what invoke gives,
// per command: a value, or an Error/string to reject with, or a function.
function rig({ stored = {}, clientId = CLIENT, answers = {} } = {}) {
  const r = {
    storage: memoryStorage(stored),
    calls: [],
    alerts: [],
    logs: [],
    token: undefined,
    settings: [],
  };
  r.session = createSession({
    storage: r.storage,
    clientId,
    now: () => NOW,
    alert: (text) => r.alerts.push(text),
    console: {
      log: (...a) => r.logs.push(['log', ...a]),
      error: (...a) => r.logs.push(['error', ...a]),
    },
    setToken: (t) => {
      r.token = t;
    },
    setSettings: (s) => r.settings.push(s),
    invoke: (cmd, args) => {
      r.calls.push([cmd, args]);
      const answer = answers[cmd];
      if (typeof answer === 'function') return answer(args);
      if (answer instanceof Error || answer?.reject !== undefined)
        return Promise.reject(answer.reject ?? answer);
      return Promise.resolve(answer);
    },
  });
  return r;
}

const record = (value) => JSON.stringify(value);

test('restore at start-up: valid, expired, malformed, old key', () => {
  const cases = [
    // [what is stored, token after, keys left]
    [{ [TOKEN_KEY]: record({ access_token: 'a', expires_at: NOW + 1 }) }, 'a', [TOKEN_KEY]],
    [
      { [TOKEN_KEY]: record({ access_token: 'a', expires_at: NOW }), [OLD_TOKEN_KEY]: 'x' },
      null,
      [],
    ],
    [{ [TOKEN_KEY]: record({ access_token: 'a', expires_at: null }) }, null, []],
    [{ [TOKEN_KEY]: record({ access_token: 'a' }) }, null, []],
    [{ [TOKEN_KEY]: record({ access_token: 'a', expires_at: String(NOW + 9e9) }) }, null, []],
    [{ [TOKEN_KEY]: '{not json', [OLD_TOKEN_KEY]: 'x' }, undefined, []],
    [{ [TOKEN_KEY]: 'null', [OLD_TOKEN_KEY]: 'x' }, undefined, []],
    [{ [TOKEN_KEY]: '"text"' }, undefined, []],
    [{ [TOKEN_KEY]: record({ access_token: '', expires_at: NOW + 1 }) }, undefined, []],
    [{ [OLD_TOKEN_KEY]: 'old' }, undefined, []],
    [{ [TOKEN_KEY]: '', [OLD_TOKEN_KEY]: 'old' }, undefined, [TOKEN_KEY]],
    [{}, undefined, []],
  ];
  for (const [stored, token, left] of cases) {
    const r = rig({ stored });
    r.session.restoreToken();
    assert.equal(r.token, token, JSON.stringify(stored));
    assert.deepEqual([...r.storage.map.keys()], left, JSON.stringify(stored));
    assert.deepEqual(r.calls, [], 'the restore asks nobody');
    assert.deepEqual(r.alerts, []);
    assert.deepEqual(r.logs, []);
  }
});

test('the record from a token result: expiry from expires_in, null without it; unusable answers refused', () => {
  assert.deepEqual(
    recordFromTokenResult('{"access_token":"t","token_type":"bearer","expires_in":3600}', NOW),
    { access_token: 't', expires_at: NOW + 3_600_000 },
  );
  assert.deepEqual(recordFromTokenResult('{"access_token":"t"}', NOW), {
    access_token: 't',
    expires_at: null,
  });
  for (const bad of [
    'not json secret-token',
    'null',
    '{"token_type":"bearer"}',
    '{"access_token":""}',
    '[]',
  ]) {
    assert.throws(
      () => recordFromTokenResult(bad, NOW),
      (e) => !e.message.includes('secret-token'),
      bad,
    );
  }
});

test('sign-in: stores the record, sets the token, alerts success; nothing of the token reaches the console', async () => {
  const result =
    '{"access_token":"tok-1","token_type":"bearer","expires_in":60,"refresh_token":"r"}';
  const r = rig({ answers: { login_spotify: result } });
  const pending = r.session.handleSpotifyLogin();
  assert.deepEqual(r.settings, [false], 'the menu closes before the answer');
  assert.equal(r.session.waiting, true);
  await pending;
  assert.deepEqual(r.calls, [['login_spotify', { clientId: CLIENT }]]);
  assert.deepEqual(JSON.parse(r.storage.getItem(TOKEN_KEY)), {
    access_token: 'tok-1',
    expires_at: NOW + 60_000,
  });
  assert.equal(r.token, 'tok-1');
  assert.deepEqual(r.alerts, [ALERT_LOGIN_OK]);
  assert.equal(r.session.waiting, false);
  assert.ok(!JSON.stringify(r.logs).includes('tok-1'));
});

test('sign-in failures alert "Login Failed: " and the text; the token and record stay', async () => {
  const cases = [
    [{ reject: 'Server returned error response' }, 'Server returned error response'],
    [new Error('boom'), 'boom'],
    ['{"access_token":', 'la respuesta del inicio de sesión no es un token válido'],
  ];
  for (const [answer, text] of cases) {
    const stored = { [TOKEN_KEY]: record({ access_token: 'old', expires_at: NOW + 5 }) };
    const r = rig({ stored, answers: { login_spotify: answer } });
    r.token = 'old';
    await r.session.handleSpotifyLogin();
    assert.deepEqual(r.alerts, [loginFailedText(text)]);
    assert.ok(r.alerts[0].startsWith(`Login Failed: ${text}`));
    assert.deepEqual(r.logs, [['error', 'Login Failed:', text]]);
    assert.equal(r.token, 'old');
    assert.equal(r.storage.getItem(TOKEN_KEY), stored[TOKEN_KEY]);
    assert.equal(r.session.waiting, false);
  }
});

test('usual sign-in failures get a Spanish hint after the text', () => {
  const cases = [
    ['No code found', /rechazó la autorización/],
    ['Server returned error response', /client id/],
    ['State mismatch', /no era de este inicio de sesión/],
    ['Address already in use (os error 98)', /puerto 8888/],
    ['Other error: Server returned empty response body', /inesperado/],
  ];
  for (const [text, hint] of cases) {
    const [head, ...rest] = loginFailedText(text).split('\n\n');
    assert.equal(head, `Login Failed: ${text}`);
    assert.match(rest.join(''), hint, text);
  }
  assert.equal(loginFailedText('Something new'), 'Login Failed: Something new');
});

test('a record that cannot be stored fails the sign-in', async () => {
  const r = rig({ answers: { login_spotify: '{"access_token":"t","expires_in":1}' } });
  r.storage.setItem = () => {
    throw new Error('QuotaExceededError');
  };
  await r.session.handleSpotifyLogin();
  assert.deepEqual(r.alerts, ['Login Failed: QuotaExceededError']);
  assert.equal(r.token, undefined);
});

test('no or malformed client id: a Spanish alert that says how to set it, and no sign-in', async () => {
  for (const [clientId, alert] of [
    ['', ALERT_NO_CLIENT_ID],
    [null, ALERT_NO_CLIENT_ID],
    ['0123456789ABCDEF0123456789ABCDEF', ALERT_BAD_CLIENT_ID],
    ['abc', ALERT_BAD_CLIENT_ID],
  ]) {
    const r = rig({ clientId });
    await r.session.handleSpotifyLogin();
    assert.deepEqual(r.calls, []);
    assert.deepEqual(r.alerts, [alert]);
    assert.equal(r.session.waiting, false);
  }
  assert.match(ALERT_NO_CLIENT_ID, /CORVANE_SPOTIFY_CLIENT_ID/);
  assert.match(ALERT_NO_CLIENT_ID, /cmake -DCORVANE_SPOTIFY_CLIENT_ID=/);
});

test('one sign-in at a time; cancel ends it without an alert', async () => {
  let reject;
  const r = rig({
    answers: {
      login_spotify: () =>
        new Promise((_, no) => {
          reject = no;
        }),
      cancel_login_spotify: () => {
        reject(CANCELLED);
        return Promise.resolve(null);
      },
    },
  });
  const first = r.session.handleSpotifyLogin();
  await r.session.handleSpotifyLogin();
  assert.deepEqual(
    r.calls.map(([c]) => c),
    ['login_spotify'],
    'the second click starts nothing',
  );
  await r.session.handleCancelLogin();
  await first;
  assert.deepEqual(
    r.calls.map(([c]) => c),
    ['login_spotify', 'cancel_login_spotify'],
  );
  assert.deepEqual(r.alerts, []);
  assert.equal(r.logs.length, 1);
  assert.equal(r.logs[0][0], 'log');
  assert.equal(r.session.waiting, false);
});

test('sign-out forgets the token and both keys, and closes the menu; nothing is sent', () => {
  const r = rig({ stored: { [TOKEN_KEY]: 'x', [OLD_TOKEN_KEY]: 'y', other: 'z' } });
  r.token = 't';
  r.session.handleSpotifyLogout();
  assert.equal(r.token, null);
  assert.deepEqual(r.settings, [false]);
  assert.deepEqual([...r.storage.map.keys()], ['other']);
  assert.deepEqual(r.calls, []);
});

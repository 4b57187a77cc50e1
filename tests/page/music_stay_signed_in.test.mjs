import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  NO_KEPT_SIGN_IN,
  REFRESH_AHEAD_MS,
  SIGN_IN_EXPIRED,
  createTokenRefresher,
} from '../../page/src/music/staySignedIn.js';
import { ALERT_SIGN_IN_AGAIN, TOKEN_KEY, createSession } from '../../page/src/music/session.js';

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

// The session with timers: start-up, sign-out and an ended grant.

function sessionRig({ stored = {}, refresh }) {
  const map = new Map(Object.entries(stored));
  const r = { map, calls: [], alerts: [], token: undefined, clock: fakeClock() };
  r.session = createSession({
    storage: {
      getItem: (k) => map.get(k) ?? null,
      setItem: (k, v) => map.set(k, v),
      removeItem: (k) => map.delete(k),
    },
    invoke: (cmd) => {
      r.calls.push(cmd);
      if (cmd === 'refresh_spotify')
        return refresh instanceof Error ? Promise.reject(refresh) : Promise.resolve(refresh);
      return Promise.resolve(null);
    },
    clientId: '0123456789abcdef0123456789abcdef',
    now: r.clock.now,
    clock: r.clock,
    alert: (text) => r.alerts.push(text),
    console: { log() {}, error() {} },
    setToken: (t) => {
      r.token = t;
    },
    setSettings() {},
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
  const r = sessionRig({ refresh: new Error(SIGN_IN_EXPIRED) });
  r.session.restoreToken();
  await settle();
  assert.equal(r.token, null);
  assert.deepEqual(r.alerts, [ALERT_SIGN_IN_AGAIN]);

  const s = sessionRig({
    stored: { [TOKEN_KEY]: JSON.stringify({ access_token: 'a', expires_at: NOW + 3600_000 }) },
  });
  s.session.restoreToken();
  s.session.handleSpotifyLogout();
  assert.deepEqual(s.calls, ['forget_spotify']);
  assert.equal(s.clock.timers.size, 0, 'no refresh planned after sign-out');
  assert.equal(s.map.has(TOKEN_KEY), false);
});

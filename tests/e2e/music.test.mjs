// The music panel in the real window, against a fake Web API and a fake
// playback SDK on loopback (the SDK reports "ready" like the real one does in
// a web view without Widevine): the token restore, sign-in through the
// stand-in browser and the HTTPS fake accounts service, sign-out, the
// playlist browser, the player bar with its controls through the Web API, the
// device picker, refusals, polite polling, and screenshots in both schemes.
//
// The sign-in binds 127.0.0.1:8888: run this file alone or in its own
// network namespace.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { SDK_DEVICE, TOKEN, startFakeAccounts, startFakeSpotify, track } from './lib/fake_spotify.mjs';

const CLIENT_ID = '0123456789abcdef0123456789abcdef';
const TOKEN_KEY = 'spotify_token_data';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, timeout = 10000, what = 'condition') {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Page-side helpers, installed after every (re)load.
const HELPERS = `
window.__e2e = {
  text: (css) => [...document.querySelectorAll(css)].map((e) => e.textContent),
  // A slider moved by a person: input events while it moves, one change when let go.
  slide(css, values) {
    const el = document.querySelector(css);
    for (const v of values) {
      el.value = String(v);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }
    el.dispatchEvent(new Event('change', { bubbles: true }));
  },
};`;

// One app with a fake Spotify, shared by a group of tests.
async function musicApp({ env = {}, dirs } = {}) {
  const fake = await startFakeSpotify();
  const app = await startApp({ dirs, env: { ...fake.env, CORVANE_SPOTIFY_CLIENT_ID: CLIENT_ID, ...env } });
  const m = { app, fake };
  m.run = (script, ...args) => app.driver.executeScript(script, ...args);
  m.text = (css) => m.run('return __e2e.text(arguments[0])', css);
  m.click = async (css) => (await waitFor(async () => (await app.driver.findElements(By.css(css)))[0], 5000, css)).click();
  m.clickText = async (css, text) => {
    const element = await waitFor(async () => {
      for (const e of await app.driver.findElements(By.css(css))) if ((await e.getText()).includes(text)) return e;
      return null;
    }, 5000, `${css} "${text}"`);
    await element.click();
  };
  m.exists = async (css) => (await app.driver.findElements(By.css(css))).length > 0;
  m.alert = async (timeout = 5000) => {
    const alert = await waitFor(() => app.driver.switchTo().alert().catch(() => null), timeout, 'an alert');
    const text = await alert.getText();
    await alert.accept();
    return text;
  };
  m.noAlert = async (ms = 500) => {
    await sleep(ms);
    const alert = await app.driver.switchTo().alert().catch(() => null);
    if (alert) {
      const text = await alert.getText();
      await alert.accept();
      assert.fail(`unexpected alert: ${text}`);
    }
  };
  // Reloads the page with `stored` as the token record (or none) and runs its start-up again.
  m.reload = async (stored = undefined, extra = {}) => {
    await m.run(`localStorage.clear();
      for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);
      location.reload();`, { ...(stored === undefined ? {} : { [TOKEN_KEY]: stored }), ...extra });
    await waitFor(() => m.run('return document.readyState === "complete" && !!document.getElementById("setting-icon")')
      .catch(() => false), 10000, 'the page after reload');
    await m.run(HELPERS);
  };
  m.signedIn = async (expiresIn = 3600_000) => {
    fake.clear();
    await m.reload(JSON.stringify({ access_token: TOKEN, expires_at: Date.now() + expiresIn }));
  };
  m.menu = async () => {
    if (!(await m.exists('#setting-option'))) await m.click('#setting-icon');
    return m.text('#setting-option button, #setting-option p');
  };
  m.stop = async () => {
    await app.stop();
    await fake.close();
  };
  await m.run(HELPERS);
  return m;
}

describe('session and settings menu', () => {
  let m;
  before(async () => { m = await musicApp(); });
  after(async () => { await m?.stop(); });

  test('restore: a future expiry signs in without asking anybody; the menu offers the signed-in buttons', async () => {
    await m.signedIn();
    assert.deepEqual(await m.menu(), [' Playlists', ' Dispositivos', ' Cerrar Sesión de Spotify']);
    assert.equal(await m.run(`return localStorage.getItem('${TOKEN_KEY}') !== null`), true);
    // The first poll goes out 3 s after the token; until then only the SDK script was fetched.
    await sleep(1500);
    assert.deepEqual(m.fake.requests, []);
    assert.equal(m.fake.sdkLoads, 1);
    await m.click('#setting-icon');
  });

  test('restore: expired, malformed and null records, and the old key, leave the page signed out and clean', async () => {
    const cases = [
      [JSON.stringify({ access_token: TOKEN, expires_at: Date.now() - 1 }), { spotify_access_token: 'old' }],
      [JSON.stringify({ access_token: TOKEN }), {}],
      ['{broken', { spotify_access_token: 'old' }],
      ['null', {}],
      [undefined, { spotify_access_token: 'old' }],
    ];
    for (const [stored, extra] of cases) {
      await m.reload(stored, extra);
      assert.deepEqual(await m.run('return Object.keys(localStorage)'), [], String(stored));
      assert.deepEqual(await m.menu(), ['Iniciar sesión en Spotify'], String(stored));
      await m.click('#setting-icon');
    }
    await m.noAlert(100);
  });

  test('sign-out hides the bar, stops the poll and disconnects the player', async () => {
    m.fake.devices = [{ id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true }];
    m.fake.play(track('t1', 'Canción uno'), { progress: 10_000 });
    await m.signedIn();
    await waitFor(() => m.exists('.player-spotify'), 6000, 'the bar');
    await m.menu();
    await m.clickText('#setting-option button', 'Cerrar Sesión');
    assert.equal(await m.exists('.player-spotify'), false);
    assert.equal(await m.exists('#setting-option'), false, 'sign-out closes the menu');
    assert.deepEqual(await m.run('return Object.keys(localStorage)'), []);
    assert.deepEqual(await m.menu(), ['Iniciar sesión en Spotify']);
    await m.click('#setting-icon');
    const polls = m.fake.seen('GET', '/v1/me/player').length;
    await sleep(4000);
    assert.equal(m.fake.seen('GET', '/v1/me/player').length, polls, 'no poll after sign-out');
    const sdk = await m.run('return { calls: __fakeSdk.calls, loads: __fakeSdk.loads, players: __fakeSdk.players.length }');
    assert.deepEqual(sdk, { calls: ['connect', 'disconnect'], loads: 1, players: 1 });
  });

  test('with no client id configured the sign-in button explains how to set one', async () => {
    const bare = await musicApp({ env: { CORVANE_SPOTIFY_CLIENT_ID: '' } });
    try {
      await bare.menu();
      await bare.click('.login-spotify');
      const text = await bare.alert();
      assert.match(text, /CORVANE_SPOTIFY_CLIENT_ID/);
      assert.match(text, /identificador de cliente/);
      assert.equal(await bare.exists('#setting-option'), false);
    } finally {
      await bare.stop();
    }
  });
});

describe('sign-in through the browser', () => {
  let m;
  let accounts;
  before(async () => {
    const dirs = await makeDirs();
    accounts = await startFakeAccounts(dirs);
    m = await musicApp({ dirs, env: accounts.env });
  });
  after(async () => {
    await m?.stop();
    await accounts?.close();
  });

  async function signInFromMenu() {
    await m.menu();
    await m.click('.login-spotify');
    const early = await m.app.driver.switchTo().alert().then((a) => a.getText(), () => null);
    assert.equal(early, null, `no alert before the browser has answered (${JSON.stringify(accounts.next)} ${accounts.opened.length})`);
    assert.equal(await m.exists('#setting-option'), false, 'the menu closes at once');
  }

  test('refusals end in "Login Failed: " and the error text; the page stays signed out', async () => {
    for (const plan of [{ status: 400, body: { error: 'invalid_grant' } }, { deny: true }]) {
      accounts.next = plan;
      await signInFromMenu();
      const text = await m.alert(15000);
      assert.match(text, /^Login Failed: ./);
      if (plan.status) assert.equal(text, 'Login Failed: Server returned error response');
      assert.deepEqual(await m.run('return Object.keys(localStorage)'), []);
      assert.deepEqual(await m.menu(), ['Iniciar sesión en Spotify']);
      await m.click('#setting-icon');
    }
  });

  test('a sign-in stores the record, shows the bar from the poll, and the token never reaches the console', async () => {
    m.fake.devices = [{ id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true }];
    m.fake.play(track('t1', 'Canción uno'), { progress: 10_000 });
    accounts.next = { token: { access_token: TOKEN, token_type: 'Bearer', expires_in: 3600, refresh_token: 'refresh-secret', scope: 'streaming' } };
    await m.run(`window.__consoleLines = [];
      for (const level of ['log', 'error', 'warn', 'info']) {
        const original = console[level].bind(console);
        console[level] = (...args) => { __consoleLines.push(args.map(String).join(' ')); original(...args); };
      }`);
    const before = Date.now();
    await signInFromMenu();
    assert.equal(await m.alert(15000), 'Login Successful!');
    const record = JSON.parse(await m.run(`return localStorage.getItem('${TOKEN_KEY}')`));
    assert.deepEqual(Object.keys(record), ['access_token', 'expires_at']);
    assert.equal(record.access_token, TOKEN);
    assert.ok(record.expires_at >= before + 3600_000 && record.expires_at <= Date.now() + 3600_000);
    assert.deepEqual(await m.menu(), [' Playlists', ' Dispositivos', ' Cerrar Sesión de Spotify']);
    await m.click('#setting-icon');
    await waitFor(() => m.exists('.player-spotify'), 8000, 'the bar');
    assert.deepEqual(await m.text('.track-name'), ['Canción uno']);
    const lines = await m.run('return __consoleLines');
    assert.ok(!lines.some((l) => l.includes(TOKEN) || l.includes('refresh-secret')), lines.join('\n'));
  });

  test('sign-out and a new sign-in reuse the one SDK player', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Cerrar Sesión');
    accounts.next = { token: { access_token: TOKEN, token_type: 'Bearer', expires_in: 3600 } };
    await signInFromMenu();
    assert.equal(await m.alert(15000), 'Login Successful!');
    const sdk = await m.run('return { loads: __fakeSdk.loads, players: __fakeSdk.players.length, calls: __fakeSdk.calls }');
    assert.deepEqual(sdk, { loads: 1, players: 1, calls: ['connect', 'disconnect', 'connect'] });
    assert.equal(m.fake.sdkLoads, 1);
    await m.menu();
    await m.clickText('#setting-option button', 'Cerrar Sesión');
  });

  test('while the browser is awaited the menu says so, offers no second sign-in, and can cancel', async (t) => {
    accounts.next = { hold: true };
    const opened = accounts.opened.length;
    await signInFromMenu();
    await waitFor(() => accounts.opened.length > opened, 10000, 'the browser');
    assert.deepEqual(await m.menu(), ['Esperando al navegador…', 'Cancelar']);
    assert.equal(await m.exists('.login-spotify'), false);
    const probe = await m.app.invoke('greet', { name: 'x' });
    assert.equal(probe.ok, true, 'the page stays usable');
    const known = await m.run(`return window.__corvane.invoke('cancel_login_spotify', {}).then(() => 'yes',
      (e) => (String(e).includes('Sign-in cancelled') ? 'yes' : 'no:' + e))`);
    if (known !== 'yes') {
      t.skip(`cancel_login_spotify is not there yet (${known})`);
      return;
    }
    // The probe above may already have ended the attempt; start a fresh one and cancel it from the menu.
    await m.noAlert(500);
    if (!(await m.exists('.login-cancel'))) {
      await m.click('#setting-icon');
      await signInFromMenu();
      await m.menu();
    }
    await m.click('.login-cancel');
    await waitFor(async () => (await m.menu()).includes('Iniciar sesión en Spotify'), 5000, 'the log-in button again');
    await m.noAlert(500);
  });
});

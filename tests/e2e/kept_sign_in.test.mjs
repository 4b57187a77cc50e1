// Staying signed in through the real application: a sign-in keeps its refresh
// token on the native side (here, with no Secret Service on the bus, in the
// private file of the data folder), refresh_spotify trades it at the fake
// accounts service for a new access token, and forget_spotify removes it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, readFile, stat, writeFile } from 'node:fs/promises';
import https from 'node:https';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { makeDirs, registerStandInBrowser, startApp } from './lib/app.mjs';
import { makeCertificates } from './lib/certificates.mjs';
import { waitFor } from './lib/wait.mjs';

const CLIENT = '0123456789abcdef0123456789abcdef';
const TOKEN_KEY = 'spotify_token_data';

describe('staying signed in', () => {
  let app;
  let server;
  let keptFile;
  const answers = []; // token endpoint answers, taken in order
  const forms = []; // the token requests' form pairs

  before(async () => {
    const dirs = await makeDirs();
    makeCertificates(dirs.root);
    server = https.createServer(
      {
        key: await readFile(path.join(dirs.root, 'server.key')),
        cert: await readFile(path.join(dirs.root, 'server.pem')),
      },
      (request, response) => {
        const url = new URL(request.url, 'https://127.0.0.1');
        if (url.pathname === '/authorize') {
          const state = url.searchParams.get('state');
          response
            .writeHead(302, {
              Location: `http://127.0.0.1:8888/callback?code=secret-code-1&state=${state}`,
            })
            .end();
          return;
        }
        let body = '';
        request.on('data', (d) => {
          body += d;
        });
        request.on('end', () => {
          forms.push(Object.fromEntries(new URLSearchParams(body)));
          const { status, json } = answers.shift();
          response
            .writeHead(status, { 'Content-Type': 'application/json' })
            .end(JSON.stringify(json));
        });
      },
    );
    await new Promise((r) => server.listen(0, '127.0.0.1', r));

    // The stand-in browser follows the accounts service's redirect to the app.
    const browser = path.join(dirs.root, 'browser.sh');
    await writeFile(
      browser,
      `#!/bin/sh\nexec curl -s -o /dev/null --retry 20 --retry-connrefused --retry-delay 0 ` +
        `--cacert '${path.join(dirs.root, 'ca.pem')}' -L "$1" >/dev/null 2>&1 &\n`,
    );
    await chmod(browser, 0o755);
    await registerStandInBrowser(dirs, browser);
    keptFile = path.join(dirs.data, 'com.corvane.app', 'spotify-sign-in.json');
    app = await startApp({
      dirs,
      env: {
        CORVANE_SPOTIFY_ACCOUNTS_URL: `https://127.0.0.1:${server.address().port}`,
        SSL_CERT_FILE: path.join(dirs.root, 'ca.pem'),
        DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/corvane-test-bus',
        CORVANE_SPOTIFY_CLIENT_ID: CLIENT,
        // Nothing answers there: the page's Web API calls fail quietly.
        CORVANE_SPOTIFY_API_URL: 'http://127.0.0.1:9',
        CORVANE_SPOTIFY_SDK_URL: 'http://127.0.0.1:9/spotify-player.js',
      },
    });
    // The music panel comes after the page's first drawing and then looks for a
    // kept sign-in: wait for it, so its start-up cannot take an answer meant for
    // a test's own call.
    await waitFor(
      () =>
        app.driver.executeScript("return !!document.querySelector('.playlist-option-container')"),
      20000,
      'the music panel',
    );
  });

  after(async () => {
    await app?.stop();
    server?.close();
  });

  test('a sign-in keeps its refresh token privately; a refresh trades it and keeps the rotated one', async () => {
    answers.push({
      status: 200,
      json: {
        access_token: 'secret-access-1',
        token_type: 'Bearer',
        expires_in: 3600,
        refresh_token: 'secret-refresh-1',
      },
    });
    const login = await app.invoke('login_spotify', { clientId: CLIENT });
    assert.equal(login.ok, true, login.error);
    // The page gets the token result without the refresh token, which stays
    // native, and with the moment of the person's consent after its members.
    const before = Date.now();
    const consented = Number(login.value.match(/,"consented_at":(\d+)\}$/)?.[1]);
    assert.equal(
      login.value,
      `{"access_token":"secret-access-1","token_type":"bearer","expires_in":3600,"consented_at":${consented}}`,
    );
    assert.ok(Math.abs(consented - before) < 60_000, `consented_at ${consented}`);

    assert.equal((await stat(keptFile)).mode & 0o777, 0o600);
    assert.deepEqual(JSON.parse(await readFile(keptFile, 'utf8')), {
      [CLIENT]: { refresh_token: 'secret-refresh-1', consented_at: consented },
    });
    assert.doesNotMatch(app.log, /secret-/, 'nothing secret on the app output');

    answers.push({
      status: 200,
      json: { access_token: 'A2', token_type: 'Bearer', expires_in: 3600, refresh_token: 'R2' },
    });
    const refreshed = await app.invoke('refresh_spotify', { clientId: CLIENT });
    // Refreshing does not extend the grant: the consent stays that of the sign-in.
    assert.deepEqual(refreshed, {
      ok: true,
      value: `{"access_token":"A2","token_type":"bearer","expires_in":3600,"consented_at":${consented}}`,
    });
    assert.deepEqual(forms.at(-1), {
      grant_type: 'refresh_token',
      refresh_token: 'secret-refresh-1',
      client_id: CLIENT,
    });
    assert.deepEqual(JSON.parse(await readFile(keptFile, 'utf8')), {
      [CLIENT]: { refresh_token: 'R2', consented_at: consented },
    });
  });

  test('an ended grant forgets the kept token; sign-out leaves nothing kept', async () => {
    answers.push({
      status: 400,
      json: { error: 'invalid_grant', error_description: 'Refresh token revoked' },
    });
    assert.deepEqual(await app.invoke('refresh_spotify', { clientId: CLIENT }), {
      ok: false,
      error: 'Sign-in expired',
    });
    await assert.rejects(stat(keptFile));
    assert.deepEqual(await app.invoke('refresh_spotify', { clientId: CLIENT }), {
      ok: false,
      error: 'No kept sign-in',
    });

    await writeFile(keptFile, JSON.stringify({ [CLIENT]: 'R3' }), { mode: 0o600 });
    assert.deepEqual(await app.invoke('forget_spotify', {}), { ok: true, value: null });
    await assert.rejects(stat(keptFile));
  });

  // Reloads the page with an expired token record: its start-up finds the kept sign-in.
  // With `alerting`, the start-up ends in an alert: a script run while it is open
  // would have WebDriver dismiss it, so only the alert is waited for.
  async function restartExpired({ alerting = false } = {}) {
    await app.driver.executeScript(
      `localStorage.setItem(arguments[0], arguments[1]); location.reload();`,
      TOKEN_KEY,
      JSON.stringify({ access_token: 'secret-stale', expires_at: Date.now() - 1000 }),
    );
    if (alerting) return;
    await waitFor(
      () =>
        app.driver
          .executeScript(
            'return document.readyState === "complete" && !!document.getElementById("setting-icon")',
          )
          .catch(() => false),
      10000,
      'the page after reload',
    );
  }
  const record = () =>
    app.driver.executeScript('return JSON.parse(localStorage.getItem(arguments[0]))', TOKEN_KEY);
  async function menu() {
    await (await app.driver.findElement(By.id('setting-icon'))).click();
    const buttons = await app.driver.findElements(By.css('#setting-option > button'));
    const texts = await Promise.all(buttons.map((b) => b.getText()));
    return { texts, buttons };
  }

  test('the page: an expired record at start refreshes without the browser; sign-out leaves nothing kept', async () => {
    // 14 December 2026, noon: the sign-in holds until 14 June 2027.
    const consent = new Date(2026, 11, 14, 12).getTime();
    await writeFile(
      keptFile,
      JSON.stringify({ [CLIENT]: { refresh_token: 'secret-refresh-5', consented_at: consent } }),
      { mode: 0o600 },
    );
    answers.push({
      status: 200,
      json: { access_token: 'secret-access-5', token_type: 'Bearer', expires_in: 3600 },
    });
    const before = forms.length;
    await restartExpired();
    const renewed = await waitFor(
      async () => (await record())?.access_token === 'secret-access-5' && record(),
      10000,
      'a new record',
    );
    assert.ok(renewed.expires_at > Date.now() + 3000_000);
    assert.equal(forms.length, before + 1);
    assert.equal(forms.at(-1).grant_type, 'refresh_token');

    const { texts, buttons } = await menu();
    assert.ok(
      texts.some((t) => t.includes('Cerrar Sesión de Spotify')),
      texts.join('|'),
    );
    const until = await app.driver.findElement(By.css('#setting-option .sign-in-until')).getText();
    assert.equal(until, 'Sesión válida hasta el 14 de junio de 2027');
    await buttons[texts.findIndex((t) => t.includes('Cerrar Sesión de Spotify'))].click();
    await waitFor(
      async () => !(await stat(keptFile).catch(() => null)),
      10000,
      'the kept sign-in to go',
    );
    assert.equal(await record(), null);
  });

  // The window's notes, as the person reads them.
  const noteTexts = () =>
    app.driver.executeScript(
      'return [...document.querySelectorAll(".page-note p")].map((n) => n.textContent)',
    );

  test('the page: a grant Spotify has ended signs out with a note to sign in again', async () => {
    await writeFile(keptFile, JSON.stringify({ [CLIENT]: 'secret-refresh-6' }), { mode: 0o600 });
    answers.push({ status: 400, json: { error: 'invalid_grant' } });
    await restartExpired();
    // A message from the background is a note: no alert stops the page.
    const notes = await waitFor(
      async () => {
        const found = await noteTexts();
        return found.some((t) => /Vuelva a iniciar sesión/.test(t)) && found;
      },
      10000,
      'the note',
    );
    assert.ok(notes.length > 0);
    await assert.rejects(app.driver.switchTo().alert(), 'no alert is open');
    assert.equal(await record(), null);
    await assert.rejects(stat(keptFile));
    const { texts } = await menu();
    assert.ok(
      texts.some((t) => t.includes('Iniciar sesión en Spotify')),
      texts.join('|'),
    );
  });

  test('the page: a damaged kept file is set aside, never overwritten, and the window says where', async () => {
    const damaged = `{"${CLIENT}": {"refresh_token": "secret-refresh-7",`;
    await writeFile(keptFile, damaged, { mode: 0o600 });
    const before = forms.length;
    await restartExpired();
    const notes = await waitFor(
      async () => {
        const found = await noteTexts();
        return found.some((t) => t.includes('estaba dañado')) && found;
      },
      10000,
      'the note',
    );
    const note = notes.find((t) => t.includes('estaba dañado'));
    const copy = note.match(/como (\S+\.damaged-\d{8}-\d{6}(?:-\d+)?)\./)?.[1];
    assert.ok(copy, note);
    assert.ok(note.includes(keptFile), note);
    assert.equal(await readFile(copy, 'utf8'), damaged);
    assert.equal((await stat(copy)).mode & 0o777, 0o600);
    await assert.rejects(stat(keptFile));
    assert.equal(forms.length, before, 'nothing was sent to the accounts service');
    assert.equal(await record(), null);
  });
});

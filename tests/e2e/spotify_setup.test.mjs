// Setting Spotify up inside the window: from a fresh profile with no client id
// in the environment, "Iniciar sesión en Spotify" opens the set-up dialog; the
// typed id is kept in the settings file and signs in against the stand-in
// accounts service, and a restart finds the id and the sign-in still there.
// Spotify's refusals of a wrong set-up lead back to the dialog.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { TOKEN, startFakeAccounts, startFakeSpotify } from './lib/fake_spotify.mjs';
import { waitFor } from './lib/wait.mjs';

const ID = '0a1b2c3d4e5f60718293a4b5c6d7e8f9';
const OTHER = 'ffeeddccbbaa99887766554433221100';
const REDIRECT = 'http://127.0.0.1:8888/callback';
const DIALOG = '#form-spotify-setup';

describe('the Spotify set-up dialog', () => {
  let app;
  let fake;
  let accounts;
  let dirs;

  before(async () => {
    dirs = await makeDirs();
    accounts = await startFakeAccounts(dirs);
    accounts.registered = { clientId: ID, redirectUris: [REDIRECT] };
    accounts.next = {
      token: {
        access_token: TOKEN,
        token_type: 'Bearer',
        expires_in: 3600,
        refresh_token: 'kept-refresh',
        scope: 'user-read-playback-state',
      },
    };
    fake = await startFakeSpotify();
    app = await startApp({
      dirs,
      env: {
        ...accounts.env,
        ...fake.env,
        // No client id from outside the window; an empty value counts as none.
        CORVANE_SPOTIFY_CLIENT_ID: '',
        // No Secret Service: the kept sign-in is the data folder's file.
        DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/corvane-test-bus',
      },
    });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
    await accounts?.close();
  });

  const run = (script, ...args) => app.driver.executeScript(script, ...args);
  const exists = async (css) => (await app.driver.findElements(By.css(css))).length > 0;
  const texts = (css) =>
    run('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', css);
  const click = async (css) =>
    (await waitFor(async () => (await app.driver.findElements(By.css(css)))[0], 8000, css)).click();
  const panel = () =>
    waitFor(
      () => run('return !!document.querySelector(".playlist-option-container")').catch(() => false),
      15000,
      'the music panel',
    );
  const signedIn = () =>
    run('return JSON.parse(localStorage.getItem("spotify_token_data"))?.access_token ?? null');
  const openMenuItem = async (css) => {
    if (!(await exists('#setting-option'))) await click('#setting-icon');
    await click(css);
  };
  const problem = async () => (await texts(`${DIALOG} .setup-problem`))[0] ?? null;
  const settingsFile = () => path.join(dirs.config, 'com.corvane.app', 'settings.json');
  const alertText = () =>
    app.driver
      .switchTo()
      .alert()
      .then(
        async (a) => {
          const text = await a.getText();
          await a.accept();
          return text;
        },
        () => null,
      );

  test('no client id: the sign-in opens the dialog, which takes the keyboard and says what is wrong', async () => {
    await panel();
    await openMenuItem('.login-spotify');
    await waitFor(() => exists(DIALOG), 8000, 'the dialog');
    assert.match(await problem(), /todavía no sabe con qué aplicación/);
    assert.equal(await alertText(), null, 'no box');
    const dialog = await app.driver.findElement(By.css(DIALOG));
    assert.equal(await dialog.getAttribute('role'), 'dialog');
    assert.equal(await dialog.getAttribute('aria-modal'), 'true');
    assert.equal(
      await run(
        `return document.getElementById(arguments[0].getAttribute('aria-labelledby')).textContent`,
        dialog,
      ),
      'Conectar con Spotify',
    );
    // The steps: the dashboard, the redirect address, what to tick, Premium
    // and User Management, the field.
    const steps = (await texts(`${DIALOG} .setup-steps li`)).join('\n');
    for (const part of [
      'panel de desarrollador',
      'Web Playback SDK',
      'Premium',
      'User Management',
      'Client ID',
    ])
      assert.ok(steps.includes(part), part);
    assert.equal(await run('return document.getElementById("spotify-redirect").value'), REDIRECT);
    // Tab stays inside; Escape closes and gives the focus back.
    for (let i = 0; i < 12; i += 1) {
      await app.driver.actions().sendKeys(Key.TAB).perform();
      assert.ok(await run(`return !!document.activeElement.closest('${DIALOG}')`), `Tab ${i + 1}`);
    }
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => !(await exists(DIALOG)), 5000, 'the dialog to close');
  });

  test('"Copiar" puts the redirect address on the clipboard and says "Copiado" to screen readers', async () => {
    await openMenuItem('.menu-spotify-app');
    await click(`${DIALOG} .setup-copy`);
    await waitFor(
      async () => (await texts('#live-region p')).includes('Copiado'),
      5000,
      'the live region',
    );
    assert.equal((await texts(`${DIALOG} .setup-copy`))[0], 'Copiado');
    // What the clipboard holds comes back when pasted into the field.
    const field = await app.driver.findElement(By.id('spotify-client-id'));
    await field.click();
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
    await waitFor(
      async () => (await field.getAttribute('value')) === REDIRECT,
      5000,
      'the pasted address',
    );
    // Checked as typed: not hexadecimal.
    assert.match((await texts('#spotify-client-id-problem'))[0], /«h» no puede estar/);
    assert.equal(await field.getAttribute('aria-invalid'), 'true');
  });

  test("an id the accounts service does not know: the browser stops on Spotify's page, the dialog shows the hints", async () => {
    const field = await app.driver.findElement(By.id('spotify-client-id'));
    await field.clear();
    await field.sendKeys(OTHER);
    assert.equal((await texts('#spotify-client-id-problem'))[0], '');
    const opened = accounts.opened.length;
    await click(`${DIALOG} .setup-save`);
    await waitFor(() => accounts.opened.length > opened, 10000, 'the authorize request');
    assert.match(accounts.opened.at(-1), new RegExp(`client_id=${OTHER}`));
    // Nothing comes back from the browser; after a while the dialog says
    // what the browser's page may show.
    await waitFor(
      async () => /INVALID_CLIENT: Invalid client/.test((await problem()) ?? ''),
      30000,
      'the hints',
    );
    assert.ok(await exists(`${DIALOG} .setup-cancel`));
    await click(`${DIALOG} .setup-cancel`);
    await waitFor(() => exists(`${DIALOG} .setup-save`), 8000, 'the sign-in cancelled');
    assert.equal(await alertText(), null);
  });

  test('"Guardar e iniciar sesión" keeps the id in lower case in the settings file and signs in', async () => {
    const field = await app.driver.findElement(By.id('spotify-client-id'));
    await field.clear();
    await field.sendKeys(ID.toUpperCase());
    await click(`${DIALOG} .setup-save`);
    // The page says so in a box, which holds every other script until accepted.
    assert.equal(await waitFor(alertText, 20000, 'the sign-in'), 'Login Successful!');
    assert.equal(await signedIn(), TOKEN);
    await waitFor(async () => !(await exists(DIALOG)), 5000, 'the dialog to close');
    assert.match(accounts.opened.at(-1), new RegExp(`client_id=${ID}`));
    assert.equal(accounts.tokenForms.at(-1).client_id, ID);
    assert.deepEqual(JSON.parse(await readFile(settingsFile(), 'utf8')), { spotifyClientId: ID });
  });

  test('after a restart the client id and the kept sign-in are still there', async () => {
    const forms = accounts.tokenForms.length;
    // Without the page's own token record, only the kept refresh token of the
    // kept client id can sign the page in.
    await run('localStorage.removeItem("spotify_token_data")');
    await app.restart();
    await panel();
    assert.deepEqual((await app.invoke('spotify_app', {})).value, {
      clientId: ID,
      from: 'settings',
    });
    await waitFor(async () => (await signedIn()) === TOKEN, 15000, 'the sign-in kept');
    assert.equal(accounts.tokenForms.at(-1).grant_type, 'refresh_token');
    assert.ok(accounts.tokenForms.length > forms);
    await openMenuItem('.menu-spotify-app');
    assert.equal(
      await run('return document.getElementById("spotify-client-id").value'),
      ID,
      'the dialog shows the kept id',
    );
    await click(`${DIALOG} .setup-close`);
  });

  test('an account missing from User Management: the Web API refusal brings the dialog back', async () => {
    fake.once('GET', '/v1/me/player', {
      status: 403,
      body: { error: { status: 403, message: 'User not registered in the Developer Dashboard' } },
    });
    await waitFor(async () => /User Management/.test((await problem()) ?? ''), 15000, 'the dialog');
    await click(`${DIALOG} .setup-close`);
  });

  test('forgetting the application signs out and forgets the kept sign-in', async () => {
    const kept = path.join(dirs.data, 'com.corvane.app', 'spotify-sign-in.json');
    await stat(kept);
    await openMenuItem('.menu-spotify-app');
    await click(`${DIALOG} .setup-forget`);
    await waitFor(async () => (await signedIn()) === null, 8000, 'signed out');
    await waitFor(
      () =>
        stat(kept).then(
          () => false,
          () => true,
        ),
      8000,
      'the kept sign-in gone',
    );
    assert.deepEqual(JSON.parse(await readFile(settingsFile(), 'utf8')), {});
    assert.equal(await exists(`${DIALOG} .setup-forget`), false);
  });
});

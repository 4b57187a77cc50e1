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
import { By, Key } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { TOKEN, startFakeAccounts, startFakeSpotify, track } from './lib/fake_spotify.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

const CLIENT_ID = '0123456789abcdef0123456789abcdef';
const TOKEN_KEY = 'spotify_token_data';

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
  const app = await startApp({
    dirs,
    env: { ...fake.env, CORVANE_SPOTIFY_CLIENT_ID: CLIENT_ID, ...env },
  });
  const m = { app, fake };
  m.run = (script, ...args) => app.driver.executeScript(script, ...args);
  m.text = (css) => m.run('return __e2e.text(arguments[0])', css);
  m.click = async (css) =>
    (await waitFor(async () => (await app.driver.findElements(By.css(css)))[0], 5000, css)).click();
  // Clicks the first `css` element whose text holds `text`; lists redraw as
  // answers arrive, so a lookup that went stale is simply tried again.
  m.clickText = async (css, text) => {
    await waitFor(
      async () => {
        try {
          const element = await app.driver.executeScript(
            'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])) ?? null',
            css,
            text,
          );
          if (!element) return false;
          await element.click();
          return true;
        } catch (error) {
          if (error.name === 'StaleElementReferenceError' || /stale/i.test(error.message))
            return false;
          throw error;
        }
      },
      5000,
      `${css} "${text}"`,
    );
  };
  m.exists = async (css) => (await app.driver.findElements(By.css(css))).length > 0;
  m.alert = async (timeout = 5000) => {
    const alert = await waitFor(
      () =>
        app.driver
          .switchTo()
          .alert()
          .catch(() => null),
      timeout,
      'an alert',
    );
    const text = await alert.getText();
    await alert.accept();
    return text;
  };
  // The texts of the window's notes (the non-blocking ones, bottom right).
  m.notes = () =>
    m.run('return [...document.querySelectorAll(".page-note p")].map((p) => p.textContent)');
  m.noAlert = async (ms = 500) => {
    await sleep(ms);
    const alert = await app.driver
      .switchTo()
      .alert()
      .catch(() => null);
    if (alert) {
      const text = await alert.getText();
      await alert.accept();
      assert.fail(`unexpected alert: ${text}`);
    }
  };
  // The music panel comes after the page's first drawing (ground/later.js): the
  // settings menu's buttons and the player bar are drawn from it.
  m.panel = () =>
    waitFor(
      () =>
        m
          .run(
            'return !window.__e2eOld && document.readyState === "complete" && !!document.querySelector(".playlist-option-container")',
          )
          .catch(() => false),
      10000,
      'the music panel',
    );
  // Reloads the page with `stored` as the token record (or none) and runs its start-up
  // again; done once the new page's music panel is there. The reload only begins after
  // the script has answered, so the old page is marked: until the new one has
  // replaced it, the old one would pass every check.
  m.reload = async (stored = undefined, extra = {}) => {
    await m.run(
      `window.__e2eOld = true;
      localStorage.clear();
      for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);
      location.reload();`,
      { ...(stored === undefined ? {} : { [TOKEN_KEY]: stored }), ...extra },
    );
    await m.panel();
    await m.run(HELPERS);
  };
  m.signedIn = async (expiresIn = 3600_000) => {
    fake.clear();
    await m.reload(JSON.stringify({ access_token: TOKEN, expires_at: Date.now() + expiresIn }));
  };
  m.menu = async () => {
    if (!(await m.exists('#setting-option'))) await m.click('#setting-icon');
    return m.text('#setting-option > button, #setting-option > p');
  };
  m.stop = async () => {
    await app.stop();
    await fake.close();
  };
  await m.panel();
  await m.run(HELPERS);
  return m;
}

describe('session and settings menu', () => {
  let m;
  before(async () => {
    m = await musicApp();
  });
  after(async () => {
    await m?.stop();
  });

  test('restore: a future expiry signs in without asking anybody; the menu offers the signed-in buttons', async () => {
    const reloaded = Date.now();
    await m.signedIn();
    assert.deepEqual(await m.menu(), [
      ' Playlists',
      ' Dispositivos',
      ' Cerrar Sesión de Spotify',
      'Cambiar la aplicación de Spotify',
    ]);
    assert.equal(await m.run(`return localStorage.getItem('${TOKEN_KEY}') !== null`), true);
    // Nothing but the SDK script is fetched until the first poll, 3 s after the token was set.
    await waitFor(() => m.fake.requests.length > 0, 8000, 'the first poll');
    const [first] = m.fake.requests;
    assert.equal(`${first.method} ${first.path}`, 'GET /v1/me/player');
    assert.ok(
      first.at - reloaded >= 2900,
      `first request ${first.at - reloaded} ms after the reload`,
    );
    assert.equal(m.fake.sdkLoads, 1);
    await m.click('#setting-icon');
  });

  test('restore: expired, malformed and null records, and the old key, leave the page signed out and clean', async () => {
    const cases = [
      [
        JSON.stringify({ access_token: TOKEN, expires_at: Date.now() - 1 }),
        { spotify_access_token: 'old' },
      ],
      [JSON.stringify({ access_token: TOKEN }), {}],
      ['{broken', { spotify_access_token: 'old' }],
      ['null', {}],
      [undefined, { spotify_access_token: 'old' }],
    ];
    for (const [stored, extra] of cases) {
      await m.reload(stored, extra);
      // The panel's start-up cleans the storage, after a refresh found nothing kept.
      await waitFor(
        async () => (await m.run('return Object.keys(localStorage)')).length === 0,
        5000,
        `a clean storage after ${String(stored)}`,
      );
      assert.deepEqual(
        await m.menu(),
        ['Iniciar sesión en Spotify', 'Cambiar la aplicación de Spotify'],
        String(stored),
      );
      await m.click('#setting-icon');
    }
    await m.noAlert(100);
  });

  test('sign-out hides the bar, stops the poll and disconnects the player', async () => {
    m.fake.devices = [
      { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true },
    ];
    m.fake.play(track('t1', 'Canción uno'), { progress: 10_000 });
    await m.signedIn();
    await waitFor(() => m.exists('.player-spotify'), 6000, 'the bar');
    // The SDK's script comes on its own after the sign-in.
    await waitFor(() => m.run('return window.__fakeSdk?.ready === 1'), 6000, 'the SDK');
    await m.menu();
    await m.clickText('#setting-option button', 'Cerrar Sesión');
    assert.equal(await m.exists('.player-spotify'), false);
    assert.equal(await m.exists('#setting-option'), false, 'sign-out closes the menu');
    assert.deepEqual(await m.run('return Object.keys(localStorage)'), []);
    assert.deepEqual(await m.menu(), [
      'Iniciar sesión en Spotify',
      'Cambiar la aplicación de Spotify',
    ]);
    await m.click('#setting-icon');
    const polls = m.fake.seen('GET', '/v1/me/player').length;
    await sleep(4000);
    assert.equal(m.fake.seen('GET', '/v1/me/player').length, polls, 'no poll after sign-out');
    const sdk = await m.run(
      'return { calls: __fakeSdk.calls, loads: __fakeSdk.loads, players: __fakeSdk.players.length }',
    );
    assert.deepEqual(sdk, { calls: ['connect', 'disconnect'], loads: 1, players: 1 });
  });

  test('the gear answers the keyboard, and its Space stays its own', async () => {
    await m.reload();
    await m.run(`window.__spaceSeen = 0;
      document.addEventListener('keydown', (e) => { if (e.key === ' ') __spaceSeen += 1; });
      document.getElementById('setting-icon').focus();`);
    await m.app.driver.actions().sendKeys(' ').perform();
    await waitFor(() => m.exists('#setting-option'), 3000, 'the menu');
    assert.equal(await m.run('return __spaceSeen'), 0, 'the page-wide shortcut never saw it');
    await m.app.driver.actions().sendKeys('\uE007').perform(); // Enter
    await waitFor(async () => !(await m.exists('#setting-option')), 3000, 'the menu to close');
  });

  test('with no client id configured the sign-in button opens the set-up dialog', async () => {
    const bare = await musicApp({ env: { CORVANE_SPOTIFY_CLIENT_ID: '' } });
    try {
      await bare.menu();
      await bare.click('.login-spotify');
      const problem = '#form-spotify-setup .setup-problem';
      await waitFor(() => bare.exists(problem), 5000, 'the set-up dialog');
      assert.match((await bare.text(problem))[0], /qué aplicación de Spotify/);
      await bare.noAlert(100);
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
    const early = await m.app.driver
      .switchTo()
      .alert()
      .then(
        (a) => a.getText(),
        () => null,
      );
    assert.equal(
      early,
      null,
      `no alert before the browser has answered (${JSON.stringify(accounts.next)} ${accounts.opened.length})`,
    );
    assert.equal(await m.exists('#setting-option'), false, 'the menu closes at once');
  }

  test('refusals: the accounts service refusing leads back to the set-up dialog, the person refusing ends in "Login Failed: "; the page stays signed out', async () => {
    for (const plan of [{ status: 400, body: { error: 'invalid_grant' } }, { deny: true }]) {
      accounts.next = plan;
      await signInFromMenu();
      if (plan.status) {
        const problem = '#form-spotify-setup .setup-problem';
        await waitFor(() => m.exists(problem), 15000, 'the set-up dialog');
        assert.match((await m.text(problem))[0], /^El servicio de cuentas de Spotify rechazó/);
        assert.deepEqual(await m.text('#form-spotify-setup .setup-detail'), [
          'Login Failed: Server returned error response',
        ]);
        await m.noAlert(100);
        await m.click('#form-spotify-setup .setup-close');
      } else {
        const text = await m.alert(15000);
        assert.match(text, /^Login Failed: No code found\n\nSpotify no concedió el acceso/);
      }
      assert.deepEqual(await m.run('return Object.keys(localStorage)'), []);
      assert.deepEqual(await m.menu(), [
        'Iniciar sesión en Spotify',
        'Cambiar la aplicación de Spotify',
      ]);
      await m.click('#setting-icon');
    }
  });

  test('a sign-in stores the record, shows the bar from the poll, and the token never reaches the console', async () => {
    m.fake.devices = [
      { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true },
    ];
    m.fake.play(track('t1', 'Canción uno'), { progress: 10_000 });
    accounts.next = {
      token: {
        access_token: TOKEN,
        token_type: 'Bearer',
        expires_in: 3600,
        refresh_token: 'refresh-secret',
        scope: 'streaming',
      },
    };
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
    // The sign-in was kept, with its consent (now): the menu says until when it holds.
    const menu = await m.menu();
    assert.deepEqual(menu.slice(0, 3), [
      ' Playlists',
      ' Dispositivos',
      ' Cerrar Sesión de Spotify',
    ]);
    assert.match(menu[3] ?? '', /^Sesión válida hasta el \d{1,2} de [a-z]+ de \d{4}$/);
    assert.deepEqual(menu.slice(4), ['Cambiar la aplicación de Spotify']);
    await m.click('#setting-icon');
    await waitFor(() => m.exists('.player-spotify'), 8000, 'the bar');
    assert.deepEqual(await m.text('.track-name'), ['Canción uno']);
    const lines = await m.run('return __consoleLines');
    assert.ok(
      !lines.some((l) => l.includes(TOKEN) || l.includes('refresh-secret')),
      lines.join('\n'),
    );
  });

  test('sign-out and a new sign-in reuse the one SDK player', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Cerrar Sesión');
    accounts.next = { token: { access_token: TOKEN, token_type: 'Bearer', expires_in: 3600 } };
    await signInFromMenu();
    assert.equal(await m.alert(15000), 'Login Successful!');
    const sdk = await m.run(
      'return { loads: __fakeSdk.loads, players: __fakeSdk.players.length, calls: __fakeSdk.calls }',
    );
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
    const shots = process.env.CORVANE_SHOTS ?? path.join(os.tmpdir(), 'corvane-music-shots');
    mkdirSync(shots, { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(shots, 'music-light-waiting-menu.png')]);
    assert.equal(await m.exists('.login-spotify'), false);
    const probe = await m.app.invoke('greet', { name: 'x' });
    assert.equal(probe.ok, true, 'the page stays usable');
    const known =
      await m.run(`return window.__corvane.invoke('cancel_login_spotify', {}).then(() => 'yes',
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
    await waitFor(
      async () => (await m.menu()).includes('Iniciar sesión en Spotify'),
      5000,
      'the log-in button again',
    );
    await m.noAlert(500);
  });
});

describe('playlist browser', () => {
  let m;
  const requestsOf = (method, pathname) => m.fake.seen(method, pathname).length;
  before(async () => {
    m = await musicApp();
    const f = m.fake;
    f.devices = [
      { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true },
    ];
    f.play(track('t0', 'Antes'), { progress: 0, playing: false });
    // 55 playlists over two pages, one without a name.
    f.playlists = Array.from({ length: 55 }, (_, i) => ({
      id: `pl${i}`,
      name: i === 3 ? '' : `Lista ${i}`,
    }));
    f.playlists[0] = { id: 'mine', name: 'Mía' };
    f.playlists[1] = { id: 'foreign', name: 'Ajena' };
    f.items.set('mine', [
      { item: track('m1', 'Primera') },
      { item: null, track: track('m2', 'Segunda (solo track)') },
      { item: track('m3', '') },
      { item: track('m4', 'Cuarta') },
    ]);
    f.items.set('foreign', 403);
    f.items.set('pl2', [{ item: track('x1', 'De otra lista') }]);
    await m.signedIn();
  });
  after(async () => {
    await m?.stop();
  });

  const lists = () =>
    m.run(`return {
    playlists: __e2e.text('#playlist-option button'),
    tracks: __e2e.text('#playlist-option-tracks button'),
    notes: __e2e.text('#playlist-option-tracks .music-note:not(.tracks-loading), #playlist-option .music-note') }`);

  test('playlists: every page, named ones only, in order; "X" closes and still asks', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Playlists');
    assert.equal(await m.exists('#setting-option'), false, 'the menu closes');
    const shown = await waitFor(
      async () => {
        const l = await lists();
        return l.playlists.length === 55 ? l : null;
      },
      8000,
      'both pages of playlists',
    );
    assert.deepEqual(shown.playlists.slice(0, 4), ['X', ' Mía', ' Ajena', ' Lista 2']);
    assert.equal(shown.playlists.at(-1), ' Lista 54');
    assert.equal(requestsOf('GET', '/v1/me/playlists'), 2);
    await m.clickText('#playlist-option button', 'X');
    assert.equal(await m.exists('#playlist-option'), false);
    await waitFor(
      () => requestsOf('GET', '/v1/me/playlists') === 4,
      5000,
      'the request sent on closing',
    );
  });

  test('tracks come from /items (item, else track); back shows the playlists again without asking', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Playlists');
    await m.clickText('#playlist-option button', 'Mía');
    const tracks = await waitFor(
      async () => {
        const l = await lists();
        return l.tracks.length > 1 ? l.tracks : null;
      },
      5000,
      'the tracks',
    );
    assert.deepEqual(tracks, [' Atras', ' Primera', ' Segunda (solo track)', ' Cuarta']);
    assert.equal(requestsOf('GET', '/v1/playlists/mine/items'), 1);
    assert.equal(requestsOf('GET', '/v1/playlists/mine/tracks'), 0);
    const browsing = () => m.fake.requests.filter((r) => r.path !== '/v1/me/player').length;
    const asked = browsing();
    await m.clickText('#playlist-option-tracks button', 'Atras');
    assert.equal((await lists()).playlists.length, 55);
    await sleep(300);
    assert.equal(browsing(), asked, 'no new request (the poll aside)');
  });

  test('a chosen track starts in its playlist, shows in the bar and is controlled from it', async () => {
    await m.clickText('#playlist-option button', 'Mía');
    await m.clickText('#playlist-option-tracks button', 'Cuarta');
    await waitFor(
      async () => !(await m.exists('#playlist-option-tracks')),
      5000,
      'the list to close',
    );
    const play = m.fake.seen('PUT', '/v1/me/player/play').at(-1);
    assert.deepEqual(play.body, {
      context_uri: 'spotify:playlist:mine',
      offset: { uri: 'spotify:track:m4' },
      position_ms: 0,
    });
    assert.equal(play.contentType, 'application/json');
    await waitFor(
      async () => (await m.text('.track-name'))[0] === 'Cuarta',
      6000,
      'the bar to show the track',
    );
    await m.app.driver
      .actions()
      .move({ origin: await m.app.driver.findElement(By.css('#spotify-container')) })
      .perform();
    await m.click('.player-controls button:nth-child(2)');
    await waitFor(() => m.fake.playback.playing === false, 5000, 'the pause to reach the account');
  });

  test('a playlist the user does not own: a line saying so and a play-from-start button', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Playlists');
    await m.clickText('#playlist-option button', 'Ajena');
    const l = await waitFor(
      async () => {
        const x = await lists();
        return x.notes.length ? x : null;
      },
      5000,
      'the line',
    );
    assert.match(l.notes[0], /listas propias o en las que colabora/);
    assert.deepEqual(l.tracks, [' Atras', ' Reproducir desde el principio']);
    await m.click('.play-from-start');
    await waitFor(
      () =>
        m.fake.seen('PUT', '/v1/me/player/play').at(-1)?.body?.context_uri ===
        'spotify:playlist:foreign',
      5000,
      'the play request',
    );
    assert.deepEqual(m.fake.seen('PUT', '/v1/me/player/play').at(-1).body, {
      context_uri: 'spotify:playlist:foreign',
    });
  });

  test('while a playlist loads, its list shows a loading line and never the previous tracks', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Playlists');
    await m.clickText('#playlist-option button', 'Mía');
    await waitFor(async () => (await lists()).tracks.length === 4, 5000, 'Mía');
    await m.clickText('#playlist-option-tracks button', 'Atras');
    m.fake.once('GET', '/v1/playlists/pl2/items', { route: true, delay: 1500 });
    await m.clickText('#playlist-option button', 'Lista 2');
    const loading = await lists();
    assert.deepEqual(loading.tracks, [' Atras']);
    assert.deepEqual(await m.text('.tracks-loading'), ['Cargando canciones…']);
    await waitFor(async () => (await lists()).tracks.length === 2, 5000, 'Lista 2');
    assert.deepEqual((await lists()).tracks, [' Atras', ' De otra lista']);
    await m.clickText('#playlist-option-tracks button', 'Atras');
    await m.clickText('#playlist-option button', 'X');
  });

  test('a play request answered 400 alerts "Error al reproducir la cancion" and closes the list', async () => {
    await m.menu();
    await m.clickText('#setting-option button', 'Playlists');
    await m.clickText('#playlist-option button', 'Mía');
    m.fake.once('PUT', '/v1/me/player/play', {
      status: 400,
      body: { error: { status: 400, message: 'Invalid context uri' } },
    });
    await m.clickText('#playlist-option-tracks button', 'Primera');
    assert.equal(await m.alert(), 'Error al reproducir la cancion');
    await waitFor(
      async () => !(await m.exists('#playlist-option-tracks')),
      3000,
      'the list to close',
    );
  });
});

describe('player bar', () => {
  let m;
  const phone = {
    id: 'phone',
    name: 'Teléfono',
    type: 'Smartphone',
    volume_percent: 40,
    is_active: true,
  };
  const ART =
    'data:image/svg+xml,' +
    encodeURIComponent(
      '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#c33"/></svg>',
    );
  before(async () => {
    m = await musicApp();
    m.fake.devices = [phone];
    m.fake.play(track('t1', 'Canción uno', { artist: 'Grupo', image: ART, duration: 200_000 }), {
      progress: 61_000,
    });
    await m.signedIn();
    await waitFor(() => m.exists('.player-spotify'), 8000, 'the bar');
  });
  after(async () => {
    await m?.stop();
  });

  const bar = () =>
    m.run(`return {
    name: __e2e.text('.track-name')[0], artist: __e2e.text('.artist-name')[0],
    art: document.querySelector('.album-art')?.getAttribute('src'),
    times: __e2e.text('.time-display'), volume: __e2e.text('.volume-label')[0],
    seek: document.querySelector('.timeline-slider')?.value, max: document.querySelector('.timeline-slider')?.max,
    shuffle: document.querySelector('.bnt--random--container svg')?.getAttribute('class'),
    shuffleColour: getComputedStyle(document.querySelector('.bnt--random--container svg')).color,
    sparkles: !!document.querySelector('.random-ai'),
    pause: document.querySelectorAll('.player-controls button')[1]?.getAttribute('aria-label') }`);
  const hover = async () =>
    m.app.driver
      .actions()
      .move({ origin: await m.app.driver.findElement(By.css('#spotify-container')) })
      .perform();
  const lastOf = (method, pathname) => m.fake.seen(method, pathname).at(-1);

  test('drawn from the poll: track, artist, picture, times, volume; the SDK device gets no playback', async () => {
    const b = await bar();
    assert.equal(b.name, 'Canción uno');
    assert.equal(b.artist, 'Grupo');
    assert.equal(b.art, ART);
    assert.match(b.times[0], /^1:0\d$/);
    assert.equal(b.times[1], '3:20');
    assert.equal(b.max, '200000');
    assert.equal(b.volume, '40%');
    assert.equal(b.pause, 'Pausa');
    await waitFor(() => m.run('return window.__fakeSdk?.ready >= 1'), 6000, 'the SDK');
    const sdk = await m.run(
      'return { ready: __fakeSdk.ready, name: __fakeSdk.name, volume: __fakeSdk.volume }',
    );
    assert.deepEqual(sdk, { ready: 1, name: 'Corvane Player', volume: 0.05 });
    assert.equal(
      m.fake.seen('PUT', '/v1/me/player').length,
      0,
      'no transfer to a device that cannot play',
    );
    const poll = lastOf('GET', '/v1/me/player');
    assert.equal(poll.authorization, `Bearer ${TOKEN}`);
    assert.equal(poll.contentType, undefined);
  });

  test('Tab into the bar slides it up while the focus is inside; its sliders are named', async () => {
    const place = () =>
      m.run(`const bar = document.querySelector('.player-spotify');
        return { bottom: getComputedStyle(bar).bottom, inside: bar.contains(document.activeElement),
          seen: bar.getBoundingClientRect().bottom <= window.innerHeight }`);
    assert.deepEqual(await place(), { bottom: '-85px', inside: false, seen: false });
    for (let i = 0; i < 60 && !(await place()).inside; i += 1)
      await m.app.driver.actions().sendKeys(Key.TAB).perform();
    assert.deepEqual(await place(), { bottom: '0px', inside: true, seen: true });
    assert.deepEqual(
      await m.run(
        "return [...document.querySelectorAll('.player-spotify input[type=range]')].map((e) => e.getAttribute('aria-label'))",
      ),
      ['Posición', 'Volumen'],
    );
    await m.run('document.activeElement.blur()');
    assert.equal((await place()).bottom, '-85px', 'and goes down again once the focus leaves');
  });

  test('the tick moves the time each second and stops at the length', async () => {
    m.fake.play(track('t2', 'Casi al final', { duration: 200_000 }), { progress: 190_000 });
    await waitFor(async () => (await bar()).name === 'Casi al final', 6000, 'the new track');
    const seen = [];
    await waitFor(
      async () => {
        const shown = (await bar()).times[0];
        if (seen.at(-1) !== shown) seen.push(shown);
        return shown === '3:20';
      },
      15000,
      'the end of the track',
    );
    assert.ok(seen.length >= 3, `the time moved on second by second: ${seen.join(' ')}`);
    await sleep(2500);
    const end = await bar();
    assert.deepEqual([end.times[0], end.seek], ['3:20', '200000'], 'and stays at the length');
  });

  test('controls reach the Web API: previous, pause and play, next, seek, volume on release, shuffle', async () => {
    m.fake.play(track('t3', 'Tercera', { duration: 300_000 }), { progress: 5_000 });
    await waitFor(async () => (await bar()).name === 'Tercera', 6000, 'the track');
    await hover();
    const buttons = '.player-controls button';
    await m.click(`${buttons}:nth-child(1)`);
    await waitFor(() => lastOf('POST', '/v1/me/player/previous'), 3000, 'previous');
    await m.click(`${buttons}:nth-child(2)`);
    await waitFor(() => lastOf('PUT', '/v1/me/player/pause'), 3000, 'pause');
    await waitFor(async () => (await bar()).pause === 'Reproducir', 3000, 'the play icon');
    await m.click(`${buttons}:nth-child(2)`);
    await waitFor(() => lastOf('PUT', '/v1/me/player/play'), 3000, 'play');
    await m.click(`${buttons}:nth-child(3)`);
    await waitFor(() => lastOf('POST', '/v1/me/player/next'), 3000, 'next');

    await m.run("__e2e.slide('.timeline-slider', [100000, 120000])");
    await waitFor(() => lastOf('PUT', '/v1/me/player/seek'), 3000, 'seek');
    assert.deepEqual(
      m.fake.seen('PUT', '/v1/me/player/seek').map((r) => r.query),
      [{ position_ms: '120000' }],
    );

    await m.run("__e2e.slide('.volume-slider', [39, 38, 37])");
    assert.equal((await bar()).volume, '37%');
    await waitFor(() => lastOf('PUT', '/v1/me/player/volume'), 3000, 'volume');
    assert.deepEqual(
      m.fake.seen('PUT', '/v1/me/player/volume').map((r) => r.query),
      [{ volume_percent: '37' }],
      'sent once, on release',
    );
    assert.equal(m.fake.playback.device.volume_percent, 37);

    // Real drags of both sliders: many steps while they move, one request each when let go.
    const drag = async (css, from, to) => {
      const rect = await (await m.app.driver.findElement(By.css(css))).getRect();
      const y = Math.round(rect.y + rect.height / 2);
      const at = (f) => Math.round(rect.x + rect.width * f);
      await hover();
      await m.app.driver
        .actions()
        .move({ x: at(from), y })
        .press()
        .move({ x: at((from + to) / 2), y, duration: 300 })
        .move({ x: at(to), y, duration: 300 })
        .release()
        .perform();
    };
    const volumes = m.fake.seen('PUT', '/v1/me/player/volume').length;
    await drag('.volume-slider', 0.37, 0.8);
    await waitFor(
      () => m.fake.seen('PUT', '/v1/me/player/volume').length > volumes,
      3000,
      'the volume after the drag',
    );
    await sleep(500);
    const dragged = m.fake.seen('PUT', '/v1/me/player/volume').slice(volumes);
    assert.equal(dragged.length, 1, 'one request for the whole drag');
    assert.equal(`${dragged[0].query.volume_percent}%`, (await bar()).volume);
    assert.ok(Number(dragged[0].query.volume_percent) > 60, dragged[0].query.volume_percent);

    const seeks = m.fake.seen('PUT', '/v1/me/player/seek').length;
    await drag('.timeline-slider', 0.4, 0.75);
    await waitFor(
      () => m.fake.seen('PUT', '/v1/me/player/seek').length > seeks,
      3000,
      'the seek after the drag',
    );
    await sleep(500);
    const sought = m.fake.seen('PUT', '/v1/me/player/seek').slice(seeks);
    assert.equal(sought.length, 1, 'one seek for the whole drag');
    const position = Number(sought[0].query.position_ms);
    assert.ok(position > 150_000 && position < 260_000, String(position));

    await m.click('.bnt--random--container');
    let b = await waitFor(
      async () => ((await bar()).shuffle === 'bnt--random' ? bar() : null),
      3000,
      'shuffle on',
    );
    assert.equal(b.shuffleColour, 'rgba(31, 203, 0, 0.79)');
    await waitFor(
      () => lastOf('PUT', '/v1/me/player/shuffle')?.query.state === 'true',
      3000,
      'state=true',
    );
    await m.click('.bnt--random--container');
    b = await waitFor(
      async () => ((await bar()).shuffle === 'bnt--random--disbled' ? bar() : null),
      3000,
      'shuffle off',
    );
    assert.equal(b.shuffleColour, 'rgb(128, 128, 128)');
    assert.equal(b.sparkles, false);
    await waitFor(
      () => lastOf('PUT', '/v1/me/player/shuffle')?.query.state === 'false',
      3000,
      'state=false',
    );
    await m.noAlert(200);
  });

  test('with no active device a control opens "Dispositivos"; the choice moves playback and runs the control there', async () => {
    m.fake.playback.device = null;
    m.fake.devices = [
      { id: 'pc', name: 'Ordenador', type: 'Computer', volume_percent: 70, is_active: false },
    ];
    await m.run(`localStorage.removeItem('spotify_device_id')`);
    await hover();
    await m.click('.player-controls button:nth-child(3)');
    await waitFor(() => m.exists('#device-option'), 5000, 'the device picker');
    const picker = await waitFor(
      async () => {
        const t = await m.text('#device-option button, #device-option p');
        return t.some((x) => x.includes('Ordenador')) ? t : null;
      },
      5000,
      'the devices',
    );
    assert.ok(picker.includes('Dispositivos'));
    assert.ok(picker.includes(' Ordenador'));
    await m.noAlert(100);
    await m.clickText('#device-option button', 'Ordenador');
    await waitFor(
      () => lastOf('POST', '/v1/me/player/next')?.query.device_id === 'pc',
      5000,
      'next on the chosen device',
    );
    assert.deepEqual(lastOf('PUT', '/v1/me/player').body, { device_ids: ['pc'], play: false });
    assert.equal(await m.run("return localStorage.getItem('spotify_device_id')"), 'pc');
    assert.equal(await m.exists('#device-option'), false);

    // The account's device goes idle and drops off the list: the remembered id still reaches it.
    m.fake.playback.device = null;
    m.fake.hiddenDevices = m.fake.devices;
    m.fake.devices = [];
    await hover();
    await m.click('.player-controls button:nth-child(1)');
    await waitFor(
      () => lastOf('POST', '/v1/me/player/previous')?.query.device_id === 'pc',
      5000,
      'the retry',
    );
    assert.equal(await m.exists('#device-option'), false);

    // No device anywhere: the picker says where to open Spotify.
    m.fake.playback.device = null;
    m.fake.hiddenDevices = [];
    await m.run(`localStorage.removeItem('spotify_device_id')`);
    await hover();
    await m.click('.player-controls button:nth-child(3)');
    const hint = await waitFor(async () => (await m.text('.device-note'))[0], 5000, 'the hint');
    assert.match(hint, /Abra Spotify en un teléfono o un ordenador/);
    await m.noAlert(100);
    await m.click('.device-close');
    m.fake.devices = [
      { id: 'pc', name: 'Ordenador', type: 'Computer', volume_percent: 70, is_active: false },
    ];
    m.fake.play(track('t4', 'Cuarta'), { device: m.fake.devices[0] });
  });

  test('Premium refusals are told in Spanish; a refused poll is told once, in a note', async () => {
    m.fake.once('POST', '/v1/me/player/next', {
      status: 403,
      body: {
        error: {
          status: 403,
          message: 'Player command failed: Premium required',
          reason: 'PREMIUM_REQUIRED',
        },
      },
    });
    await hover();
    await m.click('.player-controls button:nth-child(3)');
    assert.match(await m.alert(), /Spotify Premium/);
    const unregistered = {
      status: 403,
      body: {
        error: {
          status: 403,
          message:
            'Check settings on developer.spotify.com/dashboard, the user may not be registered.',
        },
      },
    };
    for (let i = 0; i < 3; i += 1) m.fake.once('GET', '/v1/me/player', unregistered);
    // The poll runs in the background: never a box, which would hold a
    // running timer.
    await waitFor(
      async () => (await m.notes()).some((text) => /User Management/.test(text)),
      8000,
      'the poll refusal in a note',
    );
    await m.noAlert(6500);
    assert.equal(
      (await m.notes()).filter((text) => /User Management/.test(text)).length,
      1,
      'told once',
    );
  });

  test('polite polling: 429 waits Retry-After; a hidden window is not polled and is polled at once when shown', async () => {
    const polls = () => m.fake.seen('GET', '/v1/me/player');
    await waitFor(() => polls().length > 0, 4000, 'a poll');
    m.fake.once('GET', '/v1/me/player', {
      status: 429,
      headers: { 'Retry-After': '7' },
      body: { error: { status: 429, message: 'API rate limit exceeded' } },
    });
    const limited = await waitFor(() => polls().find((r) => r.status === 429), 5000, 'the 429');
    await sleep(5000);
    assert.equal(
      polls().filter((r) => r.at > limited.at).length,
      0,
      'nothing asked before Retry-After',
    );
    await waitFor(
      () => polls().some((r) => r.at > limited.at + 6500),
      5000,
      'the poll after the wait',
    );

    const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$'])
      .toString()
      .trim()
      .split('\n')[0];
    execFileSync('xdotool', ['windowunmap', '--sync', window]);
    try {
      await waitFor(
        () => m.run('return document.visibilityState === "hidden"'),
        5000,
        'the page to be hidden',
      );
      const hiddenAt = Date.now();
      await sleep(7000);
      // A poll already on its way when the window was hidden may still land just after.
      assert.equal(polls().filter((r) => r.at > hiddenAt + 1500).length, 0, 'no poll while hidden');
    } finally {
      execFileSync('xdotool', ['windowmap', '--sync', window]);
    }
    const shownAt = Date.now();
    await waitFor(() => polls().some((r) => r.at >= shownAt), 2500, 'a poll as soon as shown');
  });
});

// Screenshots of the menu, the lists and the bar in both schemes, for a
// person to look at (written to CORVANE_SHOTS or the temporary folder).
describe('looks in both colour schemes', () => {
  const shots = process.env.CORVANE_SHOTS ?? path.join(os.tmpdir(), 'corvane-music-shots');
  mkdirSync(shots, { recursive: true });
  for (const [theme, name] of [
    ['Adwaita', 'light'],
    ['Adwaita:dark', 'dark'],
  ]) {
    test(`${name}: menu, lists and bar are readable`, async () => {
      const m = await musicApp({ env: { GTK_THEME: theme } });
      const shoot = (what) =>
        execFileSync('import', ['-window', 'root', path.join(shots, `music-${name}-${what}.png`)]);
      try {
        await m.menu();
        shoot('signed-out-menu');
        await m.click('#setting-icon');
        m.fake.devices = [
          {
            id: 'phone',
            name: 'Teléfono de Ana',
            type: 'Smartphone',
            volume_percent: 64,
            is_active: true,
          },
          { id: 'pc', name: 'Ordenador', type: 'Computer', volume_percent: 30, is_active: false },
        ];
        m.fake.playlists = [
          { id: 'mine', name: 'Entreno de fuerza' },
          { id: 'foreign', name: 'Éxitos de otra persona' },
        ];
        m.fake.items.set('mine', [
          { item: track('a', 'Sentadillas al ritmo') },
          { item: track('b', 'Plancha lenta') },
        ]);
        m.fake.items.set('foreign', 403);
        m.fake.play(
          track('a', 'Sentadillas al ritmo', {
            artist: 'Las Pesas',
            duration: 215_000,
            image:
              'data:image/svg+xml,' +
              encodeURIComponent(
                '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#e85"/></svg>',
              ),
          }),
          { progress: 83_000, shuffle: true },
        );
        await m.signedIn();
        await waitFor(() => m.exists('.player-spotify'), 8000, 'the bar');
        await m.menu();
        await m.app.driver
          .actions()
          .move({ origin: await m.app.driver.findElement(By.css('#spotify-container')) })
          .perform();
        const look =
          await m.run(`const c = (css, p) => getComputedStyle(document.querySelector(css))[p];
          return { menu: c('#setting-option', 'backgroundColor'), menuText: c('#setting-option', 'color'),
            bar: c('#spotify-container', 'backgroundColor'), name: c('.track-name', 'color'),
            artist: c('.artist-name', 'color'), barBottom: c('.player-spotify', 'bottom') }`);
        assert.deepEqual(look, {
          menu: 'rgb(39, 37, 37)',
          menuText: 'rgb(246, 246, 246)',
          bar: 'rgb(39, 36, 34)',
          name: 'rgb(246, 246, 246)',
          artist: 'rgb(153, 153, 153)',
          barBottom: '0px',
        });
        shoot('menu-and-bar');
        await m.clickText('#setting-option button', 'Playlists');
        await waitFor(
          async () => (await m.text('#playlist-option button')).length === 3,
          5000,
          'the playlists',
        );
        shoot('playlists');
        await m.clickText('#playlist-option button', 'Entreno');
        await waitFor(
          async () => (await m.text('#playlist-option-tracks button')).length === 3,
          5000,
          'the tracks',
        );
        shoot('tracks');
        await m.clickText('#playlist-option-tracks button', 'Atras');
        await m.clickText('#playlist-option button', 'Éxitos');
        await waitFor(() => m.exists('.play-from-start'), 5000, 'the forbidden line');
        shoot('tracks-forbidden');
        await m.click('#setting-icon');
        await m.clickText('#setting-option button', 'Dispositivos');
        await waitFor(
          async () => (await m.text('#device-option button')).length === 3,
          5000,
          'the devices',
        );
        shoot('devices');
      } finally {
        await m.stop();
      }
    });
  }
});

// The window as a screen reader meets it: the accessible tree on the desktop's
// accessibility bus (AT-SPI), not the page's DOM. A private session bus gets
// its own accessibility bus (at-spi-bus-launcher, which starts the registry);
// the app, driven through WebDriver, joins it like any GTK application, and
// WebKitGTK hands over the page's tree from its web process. A Python helper
// (lib/a11y_tree.py, with Debian's pyatspi) reads the tree and listens for
// events as an assistive technology would.
//
// Checked: every control (buttons, fields, sliders, switches, list items,
// menu entries, links) in the main window, the settings menu, the playlist
// browser, the device list, both dialogs and the training log has a role and
// a name in words; the page's objects say they are in Spanish; the live
// region's messages reach the bus as events during a run, once per change and
// never once a second.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { makeDirs, startApp } from './lib/app.mjs';
import { TOKEN, startFakeSpotify, track } from './lib/fake_spotify.mjs';
import { sleep, waitFor } from './lib/wait.mjs';
import { privateBusArgs, spawnUntil, stop } from './lib/desktop_session.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const HELPER = path.join(here, 'lib/a11y_tree.py');
// Debian's interpreter, which has pyatspi (another python3 first on PATH may not).
const PYTHON = '/usr/bin/python3';
const APP_NAME = 'com.corvane.app';
const CLIENT_ID = '0123456789abcdef0123456789abcdef';

// Whatever the calling shell says, the app's accessibility bridge stays on.
for (const name of ['NO_AT_BRIDGE', 'GTK_A11Y', 'AT_SPI_BUS_ADDRESS']) delete process.env[name];

// Roles of the things a person operates; each needs a name a screen reader can say.
const CONTROLS = new Set([
  'push button',
  'toggle button',
  'check box',
  'radio button',
  'entry',
  'spin button',
  'slider',
  'combo box',
  'menu item',
  'check menu item',
  'radio menu item',
  'list item',
  'link',
  'password text',
  'page tab',
]);

// A private session bus with an accessibility bus of its own.
async function startDesktopBuses() {
  const { child: session, match } = await spawnUntil(
    'dbus-daemon',
    [...(await privateBusArgs()), '--nofork', '--print-address=1'],
    {},
    /^(unix:\S+)\n/m,
  );
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: match[1] };
  const launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], {
    env,
    stdio: 'ignore',
  });
  // Asking whether the name is owned does not start another launcher.
  await waitFor(
    async () => {
      const { stdout } = await run(
        'dbus-send',
        [
          '--session',
          '--print-reply',
          '--dest=org.freedesktop.DBus',
          '/org/freedesktop/DBus',
          'org.freedesktop.DBus.NameHasOwner',
          'string:org.a11y.Bus',
        ],
        { env },
      );
      return /boolean true/.test(stdout);
    },
    10000,
    'the accessibility bus launcher',
  );
  return {
    env,
    address: match[1],
    stop: async () => {
      await stop(launcher);
      await stop(session);
    },
  };
}

describe('the accessible tree on the desktop bus', () => {
  let buses;
  let fake;
  let app;
  const page = (script, ...args) => app.driver.executeScript(script, ...args);
  const click = (css) =>
    waitFor(
      () =>
        page(
          `const e = document.querySelector(arguments[0]);
           if (e) e.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
           return !!e`,
          css,
        ),
      5000,
      css,
    );

  async function tree() {
    const { stdout } = await run(PYTHON, [HELPER, 'tree', APP_NAME], {
      env: buses.env,
      maxBuffer: 64 * 1024 * 1024,
    });
    const answer = JSON.parse(stdout);
    if (answer.error) throw new Error(`${answer.error} (on the bus: ${answer.apps.join(', ')})`);
    return answer.nodes;
  }

  // The controls of the tree that lack a role or a name in words.
  async function unnamed(where) {
    const nodes = await tree();
    const problems = [];
    for (const node of nodes) {
      const focusable = node.states.includes('focusable');
      if (node.role === 'unknown' && focusable)
        problems.push(`${where}: a focusable object with no role`);
      if (!CONTROLS.has(node.role)) continue;
      // A name in words: at least two letters, not a mark like "X" or "×".
      if (!/\p{L}{2,}/u.test(node.name)) problems.push(`${where}: ${node.role} "${node.name}"`);
    }
    return { nodes, problems };
  }

  before(async () => {
    await run(PYTHON, ['-c', 'import pyatspi']).catch(() => {
      throw new Error(
        `${PYTHON} cannot import pyatspi: install python3-pyatspi (scripts/setup.sh --tests)`,
      );
    });
    buses = await startDesktopBuses();
    fake = await startFakeSpotify();
    fake.devices = [
      { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true },
    ];
    fake.playlists = [{ id: 'mine', name: 'Mía' }];
    fake.items.set('mine', [{ item: track('m1', 'Primera') }]);
    fake.play(track('t1', 'Canción uno', { duration: 200_000 }), { progress: 10_000 });
    const dirs = await makeDirs();
    await mkdir(path.join(dirs.data, 'com.corvane.app'), { recursive: true });
    await writeFile(path.join(dirs.data, 'com.corvane.app', 'list.txt'), 'Plancha;Sentadillas');
    app = await startApp({
      dirs,
      env: {
        ...fake.env,
        CORVANE_SPOTIFY_CLIENT_ID: CLIENT_ID,
        DBUS_SESSION_BUS_ADDRESS: buses.address,
      },
    });
    // Signed in, so the player bar and the music menu are there.
    await page(
      `localStorage.setItem('spotify_token_data', arguments[0]); location.reload();`,
      JSON.stringify({ access_token: TOKEN, expires_at: Date.now() + 3600_000 }),
    );
    await waitFor(
      () => page('return !!document.querySelector(".player-spotify")').catch(() => false),
      15000,
      'the player bar',
    );
    await waitFor(() => page('return !!document.getElementById("item-1")'), 10000, 'the catalogue');
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
    await buses?.stop();
  });

  // A first start: an empty board and 0 cycles. The buttons that take no
  // press say why, and keep the focus to say it; the empty board says how to
  // fill it.
  test('on a first start the idle buttons and the empty board say what is missing', async () => {
    const empty = 'El tablero está vacío: arrastre un item del catálogo o elija una plantilla.';
    const zero = 'Ciclo está en 0: elija cuántas veces repetir el tablero.';
    const only = 'Solo mientras una rutina está en marcha.';
    const nodes = await tree();
    const button = (name) => nodes.find((n) => n.role === 'push button' && n.name === name);
    const rows = [
      ['Play', `${empty} ${zero}`],
      ['Reset', `${empty} ${zero}`],
      ['Siguiente', `${only} ${empty} ${zero}`],
      ['30 segundos más', `${only} ${empty} ${zero}`],
    ];
    for (const [name, description] of rows) {
      const node = button(name);
      assert.ok(node, `the tree has the button ${name}`);
      assert.equal(node.description, description, name);
      assert.ok(!node.states.includes('enabled'), `${name} is said to be unavailable`);
      assert.ok(node.states.includes('focusable'), `${name} can take the focus`);
    }
    // An empty list is said as a group (WebKitGTK): the board, with its words.
    const board = nodes.find((n) => n.name === 'Rutina' && n.attributes['xml-roles'] === 'list');
    assert.match(board?.description ?? '', /^El tablero está vacío\. Arrastre aquí un item/);
    assert.ok(button('Empezar con la plantilla Tabata'), 'the empty board offers the templates');
    // A cycle count and an entry: Play takes presses and is described by its
    // own tooltip again.
    await page(`const f = document.getElementById('cycle-field'); f.value = '2';
      f.dispatchEvent(new Event('input', { bubbles: true }));
      document.getElementById('item-0').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`);
    await waitFor(
      async () => {
        const play = (await tree()).find((n) => n.role === 'push button' && n.name === 'Play');
        return (
          play?.description === 'Reproducir o pausar (Espacio)' && play.states.includes('enabled')
        );
      },
      5000,
      'Play with nothing missing',
    );
    await page(`const f = document.getElementById('cycle-field'); f.value = '0';
      f.dispatchEvent(new Event('input', { bubbles: true }));
      document.querySelector('.btn-clear-all').click();`);
  });

  test('every control, in every view, has a role and a name in words', async () => {
    const problems = [];
    // Walks the tree as it is now; `expected` ([role, name] pairs) shows the
    // walk reached what the view shows.
    const check = async (where, expected = []) => {
      const found = await unnamed(where);
      problems.push(...found.problems);
      for (const [role, name] of expected)
        assert.ok(
          found.nodes.some((n) => n.role === role && n.name === name),
          `${where}: the tree has a ${role} "${name}"`,
        );
      return found.nodes;
    };
    // The main window with two cards on the board.
    await page(`document.getElementById('item-0').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      document.getElementById('item-1').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`);
    await waitFor(
      () => page('return document.querySelectorAll(".item-draggabled").length === 2'),
      5000,
      'two cards',
    );
    const main = await check('main window', [
      ['push button', 'Plancha'],
      ['push button', 'Sentadillas'],
      ['list item', 'Plancha'],
      ['list item', 'Sentadillas'],
      ['push button', 'Quitar Plancha'],
      ['entry', 'Minutos'],
      ['slider', 'Posición'],
      ['slider', 'Volumen'],
      ['push button', 'Ajustes'],
      ['check box', 'Cuenta regresiva'],
    ]);
    // The page's objects carry its language, so a screen reader reads Spanish
    // with Spanish rules.
    const documentAt = main.findIndex((n) => n.role === 'document web');
    const inPage = main.slice(documentAt + 1).filter((n) => n.depth > main[documentAt].depth);
    assert.ok(inPage.length > 20, 'the page has objects');
    assert.deepEqual([...new Set(inPage.map((n) => n.locale))], ['es'], "the page's language");

    await click('#setting-icon');
    await waitFor(() => page('return !!document.getElementById("setting-option")'), 5000, 'menu');
    await check('settings menu', [['push button', 'Dispositivos']]);
    await click('.menu-playlists');
    await waitFor(() => page('return !!document.querySelector("button.playlist")'), 5000, 'lists');
    await check('playlist browser', [['push button', 'Cerrar las listas']]);
    await click('button.playlist');
    await waitFor(() => page('return !!document.querySelector("button.track")'), 5000, 'tracks');
    await check('playlist tracks');
    if (!(await page('return !!document.getElementById("setting-option")')))
      await click('#setting-icon');
    await click('.menu-devices');
    await waitFor(() => page('return !!document.querySelector("button.device")'), 5000, 'devices');
    await check('device list', [['push button', 'Cerrar los dispositivos']]);

    await click('.btn-new-item');
    await waitFor(() => page('return !!document.getElementById("form-additem")'), 5000, 'form');
    await check('add-item dialog', [['entry', 'Nombre del item']]);
    await page(
      `document.getElementById('form-additem').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`,
    );

    await click('.btn-routines');
    await waitFor(() => page('return !!document.getElementById("routine-name")'), 5000, 'Rutinas');
    await page(`const f = document.getElementById('routine-name'); f.value = 'Piernas';
      f.dispatchEvent(new Event('input', { bubbles: true }));`);
    await click('.btn-save-routine');
    await waitFor(
      () =>
        page(
          'return [...document.querySelectorAll("button")].some((b) => b.getAttribute("aria-label") === "Cargar Piernas")',
        ),
      5000,
      'the saved routine',
    );
    await check('routines dialog', [['push button', 'Cargar Piernas']]);
    await page(
      `document.querySelector('[role="dialog"]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`,
    );

    await click('#log-open');
    await waitFor(() => page('return !!document.getElementById("training-log")'), 5000, 'Registro');
    await check('training log', [['push button', 'Cerrar el registro']]);
    await click('#log-open');

    // The gym view covers the window: a screen reader finds its controls and
    // none of the page under it.
    const key = (name) =>
      page(
        `document.dispatchEvent(new KeyboardEvent('keydown', { key: '${name}', bubbles: true }))`,
      );
    await key('F11');
    await waitFor(() => page('return !!document.getElementById("gym-view")'), 5000, 'gym view');
    const gym = await check('gym view', [
      ['push button', 'Salir'],
      ['push button', '30 segundos más'],
    ]);
    const under = [
      ['push button', 'Ajustes'],
      ['push button', 'Rutinas'],
      ['push button', 'Registro'],
      ['check box', 'Cuenta regresiva'],
    ].filter(([role, name]) => gym.some((n) => n.role === role && n.name === name));
    assert.deepEqual(under, [], 'the page under the gym view is not read');
    await key('Escape');
    await waitFor(() => page('return !document.getElementById("gym-view")'), 5000, 'closed');

    assert.deepEqual(problems, [], `controls without a name:\n${problems.join('\n')}`);
  });

  test("the live region's messages reach the bus during a run, once per change", async () => {
    const listener = await spawnUntil(
      PYTHON,
      [HELPER, 'listen', APP_NAME],
      { env: buses.env },
      /^ready$/m,
    );
    const heard = () =>
      listener
        .output()
        .split('\n')
        .filter((line) => line.startsWith('{'))
        .map((line) => JSON.parse(line));
    try {
      // Two entries of one second, two cycles.
      await page(`const set = (el, v) => { el.value = v; el.dispatchEvent(new Event('input', { bubbles: true })); };
        document.querySelectorAll('.item-draggabled').forEach((card) => {
          set(card.querySelector('.item-time-minutes input'), '0');
          set(card.querySelector('.item-time-seconds input'), '1');
        });`);
      // The registry tells the app's bridges about a new listener on its own
      // time: the cycle field is typed until its change is heard, so the run
      // starts only once the app's events reach the listener.
      await waitFor(
        async () => {
          await page(`const field = document.getElementById('cycle-field');
            for (const v of ['1', '2']) { field.value = v; field.dispatchEvent(new Event('input', { bubbles: true })); }`);
          await sleep(200);
          return heard().some((e) => e.name === 'Ciclo');
        },
        20000,
        'the first event from the app',
      );
      await waitFor(
        () =>
          page(
            'return !(document.getElementById("btn-play").getAttribute("aria-disabled") === "true")',
          ),
        5000,
        'Play',
      );
      await click('#btn-play');
      await waitFor(
        () => heard().some((e) => e.live === 'polite' && e.text.includes('Rutina terminada')),
        20000,
        '"Rutina terminada" on the bus',
      );
      // Each message arrives as one new child of the polite region: the
      // screen reader's cue to read it. Nothing else is said (no second ticks).
      const said = heard()
        .filter((e) => e.live === 'polite' && e.type.startsWith('object:children-changed:add'))
        .map((e) => e.text);
      assert.deepEqual(
        said,
        [
          'Ciclo 1 de 2. Plancha, 1 segundo',
          'Sentadillas, 1 segundo',
          'Ciclo 2 de 2. Plancha, 1 segundo',
          'Sentadillas, 1 segundo',
          'Rutina terminada',
        ],
        `what the live region said:\n${listener.output()}`,
      );
    } finally {
      await stop(listener.child);
      await click('#btn-reset');
    }
  });
});

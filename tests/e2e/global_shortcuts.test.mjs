// The routine's shortcuts anywhere on the desktop, through a stand-in of the
// portal's GlobalShortcuts on a private bus (nothing installed can answer on
// it): the session and the bound shortcuts with their descriptions, the
// settings menu's list as the desktop reports it, and Activated driving the run
// as the window's keys do. A desktop without the portal, or one that refuses,
// is asked once and never again; the menu says why when asked.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeDirs, startApp } from './lib/app.mjs';
import { monitorBus, spawnUntil, startBus, stop } from './lib/desktop_session.mjs';
import { waitFor } from './lib/wait.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kInterface = 'org.freedesktop.portal.GlobalShortcuts';

async function dirsWithBoard() {
  const dirs = await makeDirs();
  const folder = path.join(dirs.data, 'com.corvane.app');
  await mkdir(folder, { recursive: true, mode: 0o700 });
  const entry = { name: 'Plancha', minutes: '0', seconds: '40' };
  const board = { entries: [entry, { ...entry, name: 'Sentadillas' }], cycles: 1, countIn: false };
  await writeFile(
    path.join(folder, 'routines.json'),
    JSON.stringify({ version: 1, board, routines: [] }),
  );
  return dirs;
}

// The stand-in portal with GlobalShortcuts (`mode` bind or refuse): its calls
// as it reported them, and `send(line)` for its standard input.
async function startPortal(bus, mode) {
  const { child, output } = await spawnUntil(
    path.join(here, 'lib/stand_in_portal.py'),
    ['--shortcuts', mode],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } },
    /^ready$/m,
  );
  let log = output();
  child.stdout.on('data', (d) => {
    log += d;
  });
  const calls = () =>
    log
      .split('\n')
      .filter((line) => line.startsWith('{'))
      .map((line) => JSON.parse(line));
  return {
    child,
    calls,
    async send(line) {
      const seen = log.length;
      child.stdin.write(`${line}\n`);
      await waitFor(() => log.slice(seen).includes(`sent ${line.split(' ')[0]}`), 10000, line);
    },
  };
}

// Opens the settings menu and its shortcuts line; answers the line's text.
async function askInSettings(app) {
  await app.driver.wait(
    () =>
      app.driver.executeScript(`
        if (!document.querySelector('#setting-option')) document.getElementById('setting-icon').dispatchEvent(new MouseEvent('click', { bubbles: true }));
        const button = document.querySelector('.desktop-shortcuts button');
        if (!button) return false;
        if (button.getAttribute('aria-expanded') !== 'true') button.click();
        return true;`),
    20000,
  );
  return () =>
    app.driver.executeScript("return document.querySelector('.desktop-shortcuts').innerText");
}

const lastSaid = (app) =>
  app.driver.executeScript(
    "const p = document.querySelectorAll('#live-region p'); return p.length ? p[p.length - 1].textContent : ''",
  );
const playCaption = (app) =>
  app.driver.executeScript("return document.getElementById('btn-play').textContent");

describe('the desktop binds the shortcuts', () => {
  let bus, portal, app;

  before(async () => {
    bus = await startBus();
    portal = await startPortal(bus, 'bind');
    app = await startApp({
      dirs: await dirsWithBoard(),
      env: { DBUS_SESSION_BUS_ADDRESS: bus.address, LANGUAGE: 'es' },
    });
  });

  after(async () => {
    await app?.stop();
    await stop(portal?.child);
    await bus?.stop();
  });

  test('one session, every shortcut described, listed as the desktop reports it', async () => {
    await waitFor(
      () => portal.calls().some((c) => c.call === 'ListShortcuts'),
      20000,
      'the shortcuts bound and listed',
    );
    const [create, bind] = portal.calls();
    assert.deepEqual(create, {
      call: 'CreateSession',
      options: ['handle_token', 'session_handle_token'],
    });
    assert.equal(bind.call, 'BindShortcuts');
    assert.ok(bind.known, 'bound to the session the portal made');
    assert.deepEqual(bind.shortcuts, {
      playpause: { description: 'Empezar o pausar la rutina', preferred_trigger: 'CTRL+ALT+space' },
      next: { description: 'Pasar a la siguiente entrada', preferred_trigger: 'CTRL+ALT+n' },
      extend: {
        description: 'Dar 30 s más a la entrada en marcha',
        preferred_trigger: 'CTRL+ALT+plus',
      },
      reset: { description: 'Reiniciar la rutina', preferred_trigger: 'CTRL+ALT+r' },
      gym: { description: 'Abrir o cerrar la vista gimnasio', preferred_trigger: 'CTRL+ALT+g' },
    });

    const shown = await askInSettings(app);
    await waitFor(async () => (await shown()).includes('CTRL+ALT+space'), 20000, 'the list');
    const text = await shown();
    for (const description of Object.values(bind.shortcuts).map((s) => s.description))
      assert.ok(text.includes(description), `${description} in ${text}`);

    // The person gives Play/Pause another key in the desktop's settings.
    await portal.send('trigger playpause Ctrl+Mayús+P');
    await waitFor(async () => (await shown()).includes('Ctrl+Mayús+P'), 20000, 'the new key');
  });

  test('Activated drives the run as the window keys do', async () => {
    await portal.send('activate playpause');
    await waitFor(async () => (await playCaption(app)) === 'Pause', 20000, 'the run started');
    await waitFor(async () => (await lastSaid(app)).includes('Plancha'), 10000, 'the entry said');

    // +30 s from the desktop and from the window's "+" say the same, but for the time.
    await portal.send('activate extend');
    await waitFor(async () => /30/.test(await lastSaid(app)), 10000, 'the extension said');
    const fromDesktop = await lastSaid(app);
    await app.driver.executeScript(
      "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '+', bubbles: true }))",
    );
    await waitFor(async () => (await lastSaid(app)) !== fromDesktop, 10000, 'the key said');
    const withoutTimes = (text) => text.replace(/\d+/g, '#');
    assert.equal(withoutTimes(await lastSaid(app)), withoutTimes(fromDesktop));

    await portal.send('activate playpause');
    await waitFor(async () => (await playCaption(app)) === 'Play', 20000, 'the run paused');
    await portal.send('activate gym');
    await waitFor(
      () => app.driver.executeScript("return !!document.getElementById('gym-view')"),
      20000,
      'the gym view',
    );
  });
});

// Asked once, and never again: a desktop without the portal, and one whose
// portal refuses. A run's start and pause (which asks the desktop to keep the
// screen on) mark a moment well after the answer, by which any retry would show.
describe('a desktop without global shortcuts', () => {
  const cases = [
    { name: 'no portal on the bus', mode: null, calls: 1, says: /no tiene el portal/ },
    { name: 'a portal that refuses', mode: 'refuse', calls: 2, says: /no aceptó/ },
  ];
  for (const { name, mode, calls, says } of cases) {
    describe(name, () => {
      let bus, portal, monitor, app;

      before(async () => {
        bus = await startBus();
        if (mode) portal = await startPortal(bus, mode);
        monitor = await monitorBus(bus);
        app = await startApp({
          dirs: await dirsWithBoard(),
          env: { DBUS_SESSION_BUS_ADDRESS: bus.address, LANGUAGE: 'es' },
        });
      });

      after(async () => {
        await app?.stop();
        await monitor?.stop();
        await stop(portal?.child);
        await bus?.stop();
      });

      test('says why when asked, and calls no more', async () => {
        const shown = await askInSettings(app);
        await waitFor(async () => says.test(await shown()), 20000, 'the reason');
        assert.match(await shown(), /No hay atajos globales en este escritorio/);

        // The menu stays open over the timer: its button is pressed from the page.
        const play = () => app.driver.executeScript("document.getElementById('btn-play').click()");
        await play();
        await waitFor(async () => (await playCaption(app)) === 'Pause', 20000, 'the run');
        await play();
        await waitFor(
          () => monitor.calls.filter((c) => c.member === 'Inhibit').length >= 1,
          20000,
          'the screen kept on, a later call',
        );
        const asked = monitor.calls.filter((c) => c.interface === kInterface);
        assert.equal(asked.length, calls, JSON.stringify(asked));
      });
    });
  }
});

// The routine as the desktop's media player: on a private session bus, a
// desktop's calls (as GNOME's or KDE's media controls, a headset's button
// through them, or the lock screen make them) drive a real run, and every
// change is announced with PropertiesChanged.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeDirs, startApp } from './lib/app.mjs';
import { privateBusArgs } from './lib/desktop_session.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

const run = promisify(execFile);
const kPlayer = 'org.mpris.MediaPlayer2.com.corvane.app';
const kPath = '/org/mpris/MediaPlayer2';
const kRunning = 'rgb(255, 159, 107)';

// A private session bus that can start nothing on demand: its one service
// folder is empty (the machine's installed services, a media client's own
// player among them, stay out). `listen` may name its address.
async function startBus(listen = []) {
  const child = spawn('dbus-daemon', [
    ...(await privateBusArgs()),
    '--nofork',
    '--print-address=1',
    ...listen,
  ]);
  const address = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const line = out.match(/^(unix:\S+)\n/m);
      if (line) resolve(line[1]);
    });
    child.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code})`)));
  });
  return { child, address };
}

// gdbus on the bus at `address`: its output.
const gdbusOn = async (address, ...args) =>
  (await run('gdbus', args, { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address } })).stdout;

// The names on the bus at `address`, as gdbus prints them.
const namesOn = (address) =>
  gdbusOn(
    address,
    'call',
    '--session',
    '--dest',
    'org.freedesktop.DBus',
    '--object-path',
    '/org/freedesktop/DBus',
    '--method',
    'org.freedesktop.DBus.ListNames',
  );

describe('the media player on the session bus', () => {
  let bus, monitor, app;
  let signals = '';
  const gdbus = (...args) => gdbusOn(bus.address, ...args);
  const call = (method) =>
    gdbus('call', '--session', '--dest', kPlayer, '--object-path', kPath, '--method', method);
  const property = (iface, name) =>
    gdbus(
      'call',
      '--session',
      '--dest',
      kPlayer,
      '--object-path',
      kPath,
      '--method',
      'org.freedesktop.DBus.Properties.Get',
      iface,
      name,
    );
  const listNames = () => namesOn(bus.address);
  const status = () => property('org.mpris.MediaPlayer2.Player', 'PlaybackStatus');
  const cardBorders = () =>
    app.driver.executeScript(
      "return [...document.querySelectorAll('.item-draggabled')].map((c) => getComputedStyle(c).borderTopColor)",
    );

  before(async () => {
    bus = await startBus();
    monitor = spawn(
      'dbus-monitor',
      [
        '--session',
        `type='signal',path='${kPath}',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'`,
      ],
      { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } },
    );
    monitor.stdout.on('data', (d) => {
      signals += d;
    });
    const dirs = await makeDirs();
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'list.txt'), 'Plancha');
    app = await startApp({ dirs, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });

  after(async () => {
    await app?.stop();
    monitor?.kill();
    bus?.child.kill();
  });

  test('PlayPause, Next and Stop drive a real run; each change is announced', async () => {
    await setUpRoutine(
      app.driver,
      [
        [0, 40],
        [0, 40],
      ],
      1,
    );
    await waitFor(
      async () => (await listNames()).includes(`'${kPlayer}'`),
      20000,
      'the player on the bus',
    );
    const root = 'org.mpris.MediaPlayer2';
    assert.match(await property(root, 'Identity'), /'Corvane'/);
    assert.match(await property(root, 'DesktopEntry'), /'com\.corvane\.app'/);
    await waitFor(async () => (await status()).includes("'Stopped'"), 10000, 'Stopped');
    assert.match(await property(`${root}.Player`, 'CanPlay'), /true/);

    await call(`${root}.Player.PlayPause`);
    await waitFor(
      async () => (await cardBorders())[0] === kRunning,
      10000,
      'the first entry running',
    );
    await waitFor(async () => (await status()).includes("'Playing'"), 10000, 'Playing');
    const metadata = await property(`${root}.Player`, 'Metadata');
    assert.match(metadata, /'xesam:title': <'Plancha'>/);
    assert.match(metadata, /'xesam:album': <'Sin nombre'>/);
    assert.match(metadata, /'mpris:length': <int64 40000000>/);

    await call(`${root}.Player.Next`);
    await waitFor(
      async () => (await cardBorders())[1] === kRunning,
      10000,
      'the second entry running after Next',
    );
    assert.match(await property(`${root}.Player`, 'Position'), /int64 \d+/);

    await call(`${root}.Player.PlayPause`);
    await waitFor(async () => (await status()).includes("'Paused'"), 10000, 'Paused');
    assert.equal(
      await app.driver.executeScript("return document.getElementById('btn-play').textContent"),
      'Play',
    );

    // The page's sound has played by now: WebKit would put a player of its own
    // on the bus for it. One Corvane player, the one that drives the routine.
    const players = (await listNames()).match(/'org\.mpris\.MediaPlayer2\.[^']*'/g);
    assert.deepEqual(players, [`'${kPlayer}'`]);

    await call(`${root}.Player.Stop`);
    await waitFor(
      async () => (await cardBorders()).every((c) => c !== kRunning),
      10000,
      'the run reset',
    );
    await waitFor(async () => (await status()).includes("'Stopped'"), 10000, 'Stopped again');

    // What a desktop listening on the bus was told, in order.
    await sleep(300);
    const told = [...signals.matchAll(/string "PlaybackStatus"\s+variant\s+string "(\w+)"/g)].map(
      (m) => m[1],
    );
    assert.deepEqual(told.slice(-3), ['Playing', 'Paused', 'Stopped']);
    assert.match(signals, /string "xesam:title"\s+variant\s+string "Plancha"/);
    assert.ok(
      [...signals.matchAll(/string "mpris:trackid"/g)].length >= 2,
      'a new track for the entry Next started',
    );
  });
});

// A desktop that exports no bus address (some Wayland sessions): GLib then
// finds the session's socket in the runtime folder, and so would the web
// process. Corvane's player is there, WebKit's is not.
describe('the media player on the bus found in the runtime folder', () => {
  let runtime, bus, app;

  before(async () => {
    runtime = await mkdtemp(path.join(os.tmpdir(), 'corvane-runtime-'));
    bus = await startBus([`--address=unix:path=${path.join(runtime, 'bus')}`]);
    const dirs = await makeDirs();
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'list.txt'), 'Plancha');
    app = await startApp({
      dirs,
      env: { DBUS_SESSION_BUS_ADDRESS: undefined, XDG_RUNTIME_DIR: runtime },
    });
  });

  after(async () => {
    await app?.stop();
    bus?.child.kill();
    if (runtime) await rm(runtime, { recursive: true, force: true });
  });

  test("after the page has played sound the bus holds one player, Corvane's", async () => {
    const names = () => namesOn(bus.address);
    await setUpRoutine(app.driver, [[0, 1]], 1);
    await waitFor(async () => (await names()).includes(`'${kPlayer}'`), 20000, 'the player');
    await app.driver.findElement({ css: '#btn-play' }).click();
    await waitFor(
      () =>
        app.driver.executeScript(
          "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
        ),
      15000,
      'the routine to end, its tones played',
    );
    await sleep(500);
    const players = (await names()).match(/'org\.mpris\.MediaPlayer2\.[^']*'/g);
    assert.deepEqual(players, [`'${kPlayer}'`]);
  });
});

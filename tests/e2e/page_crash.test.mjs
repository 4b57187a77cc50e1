// The page's process killed mid-run: the window loads the page again and the
// run goes on paused where it was, with a note; the screen is let go, the
// desktop's media player stops saying "Playing", and the training log gets the
// run once, with the time before the crash. A page that keeps crashing is not
// reloaded forever.
//
// WebKitWebDriver ends its session when the page it drives crashes, so Corvane
// runs here on its own, driven and watched as a desktop does: its media player
// on a private session bus (that can start nothing on demand), the inhibit
// portal's stand-in there, a screen reader's view of the page (an accessibility
// bus of its own) for the note, and the files it writes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { binary, makeDirs } from './lib/app.mjs';
import { startBus, startStandIn, stop } from './lib/desktop_session.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const kPlayer = 'org.mpris.MediaPlayer2.com.corvane.app';
const kPath = '/org/mpris/MediaPlayer2';
const kPlayerInterface = 'org.mpris.MediaPlayer2.Player';

// The app's accessibility bridge stays on, whatever the calling shell says.
for (const name of ['NO_AT_BRIDGE', 'GTK_A11Y', 'AT_SPI_BUS_ADDRESS']) delete process.env[name];

// The processes whose parent is `parent`: [{ pid, name }] (names as the kernel cuts them).
async function children(parent) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    const close = stat.lastIndexOf(')');
    if (close < 0 || Number(stat.slice(close + 2).split(' ')[1]) !== parent) continue;
    found.push({ pid: Number(entry), name: stat.slice(stat.indexOf('(') + 1, close) });
  }
  return found;
}

const webProcess = async (app) =>
  (await children(app.pid)).find((c) => c.name.startsWith('WebKitWebProc'))?.pid ?? null;

describe('a crash of the page mid-run', () => {
  let bus, standIn, launcher, app, dirs;
  let output = '';
  const env = () => ({ ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address });
  const gdbus = async (...args) => (await run('gdbus', args, { env: env() })).stdout;
  const call = (method) =>
    gdbus('call', '--session', '--dest', kPlayer, '--object-path', kPath, '--method', method);
  const property = (name) =>
    gdbus(
      'call',
      '--session',
      '--dest',
      kPlayer,
      '--object-path',
      kPath,
      '--method',
      'org.freedesktop.DBus.Properties.Get',
      kPlayerInterface,
      name,
    ).catch(() => '');
  const status = async () => /'(\w+)'/.exec(await property('PlaybackStatus'))?.[1] ?? null;
  const title = async () =>
    /'xesam:title': <'([^']*)'>/.exec(await property('Metadata'))?.[1] ?? null;
  const positionMs = async () => Number(/int64 (\d+)/.exec(await property('Position'))?.[1]) / 1000;
  // Every text of the window's objects, as a screen reader reads them.
  const texts = async () => {
    const { stdout } = await run(
      '/usr/bin/python3',
      [path.join(here, 'lib/a11y_tree.py'), 'tree', 'com.corvane.app'],
      { env: env(), maxBuffer: 64 * 1024 * 1024 },
    ).catch(() => ({ stdout: '{}' }));
    return (JSON.parse(stdout).nodes ?? []).map((n) => n.text ?? '').filter((t) => t !== '');
  };

  before(async () => {
    bus = await startBus();
    standIn = await startStandIn(bus, []);
    launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], {
      env: env(),
      stdio: 'ignore',
    });
    await waitFor(
      async () =>
        /true/.test(
          await gdbus(
            'call',
            '--session',
            '--dest',
            'org.freedesktop.DBus',
            '--object-path',
            '/org/freedesktop/DBus',
            '--method',
            'org.freedesktop.DBus.NameHasOwner',
            'org.a11y.Bus',
          ),
        ),
      10000,
      'the accessibility bus',
    );
    // The board kept from an earlier start: 0:04 and 0:12, one cycle.
    dirs = await makeDirs();
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'list.txt'), 'Plancha;Sentadillas');
    await writeFile(
      path.join(folder, 'routines.json'),
      JSON.stringify({
        version: 1,
        board: {
          entries: [
            { name: 'Plancha', minutes: '0', seconds: '4' },
            { name: 'Sentadillas', minutes: '0', seconds: '12' },
          ],
          cycles: 1,
          countIn: false,
        },
        routines: [],
      }),
    );
    app = spawn(binary(), [], {
      env: {
        ...env(),
        HOME: dirs.home,
        XDG_DATA_HOME: dirs.data,
        XDG_CONFIG_HOME: dirs.config,
        XDG_CACHE_HOME: dirs.cache,
        CORVANE_AUTOMATION: undefined,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    app.stdout.on('data', (d) => (output += d));
    app.stderr.on('data', (d) => (output += d));
  });

  after(async () => {
    await stop(app);
    await stop(launcher);
    await standIn?.stop();
    await bus?.stop();
  });

  test('the run goes on paused at its entry, with a note; the screen, the player and the log follow', async () => {
    // The kept board is on the page: the player offers its first entry.
    await waitFor(async () => (await title()) === 'Plancha', 30000, 'the kept board');
    await call(`${kPlayerInterface}.PlayPause`);
    await waitFor(async () => (await status()) === 'Playing', 10000, 'Playing');
    await waitFor(() => standIn.count('Inhibit') === 1, 10000, 'the screen kept awake');
    await waitFor(async () => (await title()) === 'Sentadillas', 10000, 'the second entry');
    await sleep(1500);
    const before = await positionMs();

    const crashed = await webProcess(app);
    assert.ok(crashed, 'the page has a process of its own');
    process.kill(crashed, 'SIGKILL');
    await waitFor(async () => (await status()) !== 'Playing', 10000, 'the player not playing');
    await waitFor(() => standIn.count('Close') === 1, 10000, 'the screen let go');

    // The page is back, the run paused in the entry it was in, about where.
    await waitFor(
      async () => (await status()) === 'Paused' && (await title()) === 'Sentadillas',
      30000,
      'the run paused at Sentadillas',
    );
    const now = await webProcess(app);
    assert.ok(now && now !== crashed, 'a new process for the page');
    const at = await positionMs();
    // (The player's position and the page's clock may differ by a tick.)
    assert.ok(
      at >= before - 250 && at < before + 4000,
      `paused ${at} ms in, ${before} ms before the crash`,
    );
    await waitFor(
      async () =>
        (await texts()).some((text) =>
          text.startsWith(
            'La página dejó de funcionar y se volvió a cargar. La rutina sigue en pausa donde estaba: Sentadillas 0:',
          ),
        ),
      20000,
      'the note, as a screen reader reads it',
    );
    assert.match(output, /the page's process ended \(it crashed\); the page is loaded again/);
    assert.equal(standIn.count('Inhibit'), 1, 'paused: the screen is not kept awake');

    // Play: the screen is kept awake again and the run ends on its own.
    await call(`${kPlayerInterface}.PlayPause`);
    await waitFor(async () => (await status()) === 'Playing', 10000, 'Playing again');
    await waitFor(() => standIn.count('Inhibit') === 2, 10000, 'the screen kept awake again');
    await waitFor(async () => (await status()) === 'Stopped', 30000, 'the run ended');

    // One record of the whole run: both entries, the 16 s of the cycle.
    const log = path.join(dirs.data, 'com.corvane.app', 'training-log.jsonl');
    // Waits for a record: an empty list is no answer yet (the write is the
    // run's last step and comes later on a busy machine).
    const records = await waitFor(
      async () => {
        const lines = (await readFile(log, 'utf8').catch(() => ''))
          .split('\n')
          .filter((line) => line.trim() !== '');
        return lines.length > 0 ? lines.map((line) => JSON.parse(line)) : null;
      },
      10000,
      'the training log',
    );
    assert.deepEqual(
      records.map(({ entries, cycles, activeSeconds }) => ({ entries, cycles, activeSeconds })),
      [{ entries: 2, cycles: 1, activeSeconds: 16 }],
    );
    // The new page's process has played the tones without a bus: one player.
    const names = await gdbus(
      'call',
      '--session',
      '--dest',
      'org.freedesktop.DBus',
      '--object-path',
      '/org/freedesktop/DBus',
      '--method',
      'org.freedesktop.DBus.ListNames',
    );
    assert.deepEqual(names.match(/'org\.mpris\.MediaPlayer2\.[^']*'/g), [`'${kPlayer}'`]);
  });

  test('a page that keeps crashing is shown a plain message instead of being reloaded forever', async () => {
    const reloads = () => output.match(/the page is loaded again/g)?.length ?? 0;
    const gaveUp = () => /it ended too often to load it again/.test(output);
    // The ended run reset: the page offers the kept board's first entry.
    await call(`${kPlayerInterface}.Stop`);
    const start = reloads();
    // Each time the page is back (it offers the kept board's first entry), its
    // process is killed again.
    for (let kill = 1; !gaveUp(); kill += 1) {
      // The reload after the first test's crash may count too.
      assert.ok(kill <= 4, 'no more than three reloads within a minute');
      await waitFor(async () => (await title()) === 'Plancha', 30000, 'the page back');
      process.kill(await webProcess(app), 'SIGKILL');
      await waitFor(
        () => gaveUp() || reloads() === start + kill,
        20000,
        'the window to answer the crash',
      );
    }
    // The message shows in a process of its own; no page, no track.
    await waitFor(
      async () =>
        (await texts()).some((text) =>
          text.startsWith('La página de Corvane dejó de funcionar varias veces seguidas'),
        ),
      20000,
      'the message, as a screen reader reads it',
    );
    assert.equal(await status(), 'Stopped');
    assert.equal(await title(), null);
    assert.equal(app.exitCode, null, 'the window stays open');
  });
});

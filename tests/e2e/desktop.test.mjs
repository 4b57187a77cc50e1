// Corvane as part of a desktop session: one instance per session bus, the window's
// identity (class and icon), and the colour scheme following the settings portal.
// Each test brings its own private session bus (dbus-daemon) and, where it needs
// one, a window manager (openbox) and a stand-in settings portal.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { binary, makeDirs, startApp } from './lib/app.mjs';
import { sleep, waitFor } from './lib/wait.mjs';
// A bare private bus: nothing on it starts on demand, so the stand-ins own the
// names they claim (a session bus would start an installed xdg-desktop-portal).
import { spawnUntil, startBus, stop } from './lib/desktop_session.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const kClass = 'com.corvane.app';

async function startPortal(bus, { version = 2, scheme = '0' } = {}) {
  const { child } = await spawnUntil(
    path.join(here, 'lib/stand_in_portal.py'),
    ['--version', String(version), '--scheme', String(scheme)],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } },
    /^ready$/m,
  );
  let log = '';
  child.stdout.on('data', (d) => {
    log += d;
  });
  return {
    child,
    async set(value) {
      const seen = log.length;
      child.stdin.write(`${value}\n`);
      while (!log.slice(seen).includes(`changed ${value}`)) await sleep(20);
    },
  };
}

async function xdotool(...args) {
  try {
    const { stdout } = await run('xdotool', args);
    return stdout.trim();
  } catch (error) {
    if (error.code === 1) return ''; // a search that found nothing
    throw error;
  }
}

const visibleWindows = async () =>
  (await xdotool('search', '--onlyvisible', '--class', `^${kClass}$`)).split('\n').filter(Boolean);
const someVisibleWindows = async () => {
  const windows = await visibleWindows();
  return windows.length > 0 && windows;
};

// Launches the executable as a desktop would: no automation, the given bus.
function launch(dirs, env) {
  const child = spawn(binary(), [], {
    env: {
      ...process.env,
      HOME: dirs.home,
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      XDG_CACHE_HOME: dirs.cache,
      CORVANE_AUTOMATION: '',
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.output = '';
  child.stdout.on('data', (d) => {
    child.output += d;
  });
  child.stderr.on('data', (d) => {
    child.output += d;
  });
  child.ended = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  return child;
}

describe('one instance per session', () => {
  let bus, windowManager, dirs;
  const started = [];

  before(async () => {
    bus = await startBus();
    windowManager = spawn('openbox', [], {
      stdio: 'ignore',
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
    });
    await waitFor(
      async () =>
        (await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).stdout.includes('window id'),
      20000,
      'the window manager',
    );
    dirs = await makeDirs();
  });

  after(async () => {
    for (const child of started) await stop(child);
    await stop(windowManager);
    await stop(bus?.child);
  });

  test('a second launch raises the first window and leaves', async () => {
    const first = launch(dirs, { DBUS_SESSION_BUS_ADDRESS: bus.address });
    started.push(first);
    const [window] = await waitFor(someVisibleWindows, 20000, 'the first window');

    // The window belongs to the desktop entry and carries its icon without any installation
    // (the full set of sizes is set once the start-up has drawn, after a first
    // smaller one: wait for the full set).
    const kSizes = [16, 32, 48, 64, 128, 256];
    const properties = await waitFor(
      async () => {
        const { stdout } = await run(
          'xprop',
          ['-len', '1000000', '-id', window, 'WM_CLASS', '_NET_WM_ICON'],
          { maxBuffer: 64 << 20 },
        );
        return kSizes.every((size) => stdout.includes(`Icon (${size} x ${size})`)) && stdout;
      },
      20000,
      'the window icon',
    );
    assert.match(properties, /WM_CLASS\(STRING\) = "com\.corvane\.app", "com\.corvane\.app"/);
    for (const size of kSizes) {
      assert.match(
        properties,
        new RegExp(`Icon \\(${size} x ${size}\\)`),
        `icon of ${size} pixels`,
      );
    }

    await xdotool('windowminimize', window);
    await waitFor(
      async () => (await visibleWindows()).length === 0,
      20000,
      'the window to be minimised',
    );

    const second = launch(dirs, { DBUS_SESSION_BUS_ADDRESS: bus.address });
    started.push(second);
    assert.equal(await second.ended, 0, second.output);
    assert.doesNotMatch(
      second.output,
      /is starting/,
      'the second launch opened no window of its own',
    );

    await waitFor(
      async () => (await visibleWindows()).includes(window),
      20000,
      'the first window to come back',
    );
    await waitFor(
      async () => (await xdotool('getactivewindow')) === window,
      20000,
      'the first window to be active',
    );
    assert.deepEqual(await visibleWindows(), [window]);
    assert.equal(first.exitCode, null, 'the first instance still runs');
  });

  test('a run driven for tests is its own instance beside a running one', async () => {
    await waitFor(async () => (await visibleWindows()).length === 1, 20000, 'the first window');
    const driven = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      assert.equal(
        await driven.driver.executeScript('return typeof window.__corvane.invoke'),
        'function',
      );
      await waitFor(async () => (await visibleWindows()).length === 2, 20000, 'two windows');
    } finally {
      await driven.stop();
    }
  });

  test('without a session bus it starts as the only instance', async () => {
    const alone = launch(await makeDirs(), {
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
    });
    started.push(alone);
    await waitFor(
      () => alone.output.includes('is starting') || alone.exitCode !== null,
      20000,
      'its start-up line',
    );
    assert.equal(alone.exitCode, null, alone.output);
    await waitFor(async () => (await visibleWindows()).length === 2, 20000, 'its window');
  });
});

describe('colour scheme follows the desktop', () => {
  let bus;
  before(async () => {
    bus = await startBus();
  });
  after(async () => {
    await stop(bus?.child);
  });

  const look = (app) =>
    app.driver.executeScript(
      `return { dark: matchMedia('(prefers-color-scheme: dark)').matches,
              background: getComputedStyle(document.documentElement).backgroundColor };`,
    );
  const kDark = { dark: true, background: 'rgb(47, 47, 47)' };
  const kLight = { dark: false };

  // Starts the app with a portal (or none) and, if asked, a GTK theme that prefers dark.
  async function startWith({ portal, themePrefersDark = false }) {
    const dirs = await makeDirs();
    if (themePrefersDark) {
      await mkdir(path.join(dirs.config, 'gtk-3.0'), { recursive: true });
      await writeFile(
        path.join(dirs.config, 'gtk-3.0/settings.ini'),
        '[Settings]\ngtk-application-prefer-dark-theme=1\n',
      );
    }
    const standIn = portal ? await startPortal(bus, portal) : null;
    const app = await startApp({ dirs, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    app.portal = standIn;
    const stopApp = app.stop;
    app.stop = async () => {
      await stopApp();
      await stop(standIn?.child);
    };
    return app;
  }

  async function expectLook(app, wanted) {
    let seen;
    await waitFor(
      async () => {
        seen = await look(app);
        return seen.dark === wanted.dark;
      },
      10000,
      `the ${wanted.dark ? 'dark' : 'light'} scheme`,
    ).catch(() => assert.fail(`scheme is ${JSON.stringify(seen)}`));
    if (wanted.background) assert.equal(seen.background, wanted.background);
  }

  for (const [name, setup, wanted] of [
    ['portal prefers dark', { portal: { scheme: 1 } }, kDark],
    [
      'portal prefers dark, answered by an older portal (Read only)',
      { portal: { version: 1, scheme: 1 } },
      kDark,
    ],
    [
      'portal prefers light over a theme that prefers dark',
      { portal: { scheme: 2 }, themePrefersDark: true },
      kLight,
    ],
    [
      'portal has no preference: the theme decides',
      { portal: { scheme: 0 }, themePrefersDark: true },
      kDark,
    ],
    [
      'portal does not know the setting: the theme decides',
      { portal: { scheme: 'none' }, themePrefersDark: true },
      kDark,
    ],
    ['no portal on the bus: the theme decides', { themePrefersDark: true }, kDark],
    ['no portal, plain theme', {}, kLight],
  ]) {
    test(name, async () => {
      const app = await startWith(setup);
      try {
        // The portal answers asynchronously: give it a moment before a "stays light" check.
        if (!wanted.dark) await sleep(500);
        await expectLook(app, wanted);
      } finally {
        await app.stop();
      }
    });
  }

  test('changes while running are followed, and "no preference" returns to the theme', async () => {
    const app = await startWith({ portal: { scheme: 0 } });
    try {
      await expectLook(app, kLight);
      await app.portal.set(1);
      await expectLook(app, kDark);
      await app.portal.set(2);
      await expectLook(app, kLight);
      await app.portal.set(1);
      await expectLook(app, kDark);
      await app.portal.set(0);
      await expectLook(app, kLight);
    } finally {
      await app.stop();
    }
  });
});

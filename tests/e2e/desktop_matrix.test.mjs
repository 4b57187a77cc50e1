// The desktop matrix: Corvane in each kind of session a person may have, each on
// private buses started here. In every kind a routine runs; the screen is kept
// awake where a service can do it, the colour scheme follows where a portal says
// one, the page hears the machine's sleep where logind is, and the D-Bus calls
// stay a handful. The CPU time of the app's process tree plus the bus daemon over
// 15 s of a running routine is printed as a table (measured, never asserted: the
// bound on the calls is what catches a retry loop, which cost a core's 82 %).
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startApp } from './lib/app.mjs';
import {
  cpuBetween,
  cpuTimes,
  monitorBus,
  processTree,
  startBus,
  startLogind,
  startStandIn,
} from './lib/desktop_session.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

const kRunMs = 15000;
// Calls of the screen-awake and colour-scheme kinds over a whole run (start-up,
// Play, 15 s, Reset): a few each at most; the loops made thousands a second.
const kCallBound = 24;
const kWatched = new Set([
  'org.freedesktop.portal.Inhibit.Inhibit',
  'org.freedesktop.portal.Request.Close',
  'org.freedesktop.ScreenSaver.Inhibit',
  'org.freedesktop.ScreenSaver.UnInhibit',
  'org.freedesktop.portal.Settings.Read',
  'org.freedesktop.portal.Settings.ReadOne',
]);

const figures = [];
after(() => {
  if (figures.length === 0) return;
  console.log(
    '# CPU over 15 s of a running routine (app tree + bus daemon), D-Bus calls over the run',
  );
  console.table(figures);
});

const kinds = [
  {
    name: 'no session bus at all',
    bus: null,
    awake: null,
    dark: false,
  },
  {
    name: "a plain window manager's bus (activation, no portal backend, no screen saver)",
    bus: { portal: true },
    standIn: null,
    awake: null,
    dark: false,
  },
  {
    name: 'a portal with Inhibit only (its owner has no settings interface)',
    bus: {},
    standIn: ['--inhibit', 'portal', '--no-notifications'],
    awake: 'portal',
    dark: false,
  },
  {
    name: 'a screen saver service only',
    bus: {},
    standIn: ['--inhibit', 'screensaver', '--no-notifications'],
    awake: 'screensaver',
    dark: false,
  },
  {
    name: 'a full portal (Inhibit, Settings, Notifications) and logind',
    bus: {},
    standIn: ['--inhibit', 'portal', '--settings', '1'],
    awake: 'portal',
    dark: true,
    logind: true,
  },
];

describe('the desktop matrix', () => {
  for (const kind of kinds) {
    test(kind.name, async () => {
      const cleanup = [];
      try {
        const bus = kind.bus ? await startBus(kind.bus) : null;
        if (bus) cleanup.unshift(bus.stop);
        const monitor = bus ? await monitorBus(bus) : null;
        if (monitor) cleanup.unshift(monitor.stop);
        const standIn = bus && kind.standIn ? await startStandIn(bus, kind.standIn) : null;
        if (standIn) cleanup.unshift(standIn.stop);
        let logind = null;
        let systemBus = null;
        if (kind.logind) {
          systemBus = await startBus();
          cleanup.unshift(systemBus.stop);
          logind = await startLogind(systemBus);
          cleanup.unshift(logind.stop);
        }

        // Without a session bus: no address, and a runtime folder with no bus in it.
        const runtime = await mkdtemp(path.join(os.tmpdir(), 'corvane-runtime-'));
        const env = {
          DBUS_SESSION_BUS_ADDRESS: bus ? bus.address : undefined,
          DBUS_SYSTEM_BUS_ADDRESS: systemBus
            ? systemBus.address
            : 'unix:path=/nonexistent/system_bus',
          XDG_RUNTIME_DIR: runtime,
        };
        const app = await startApp({ env });
        cleanup.unshift(app.stop);
        const { driver } = app;

        await app.invoke('create_file_list', { text: 'Sentadillas', nameFile: 'list.txt' });
        await driver.navigate().refresh();
        await setUpRoutine(driver, [[0, 40]], 1);
        await driver.executeScript(`window.__sleeps = [];
          window.addEventListener('corvane:sleep', (e) => window.__sleeps.push(e.detail));`);

        await driver.findElement({ css: '#btn-play' }).click();
        if (kind.awake === 'portal') {
          await waitFor(() => standIn.count('Inhibit') > 0, 10000, 'the portal inhibit');
          assert.equal(standIn.calls.find((c) => c.call === 'Inhibit').flags, 8, 'the idle flag');
        } else if (kind.awake === 'screensaver') {
          await waitFor(() => standIn.count('Inhibit') > 0, 10000, 'the screen saver inhibit');
        } else {
          await sleep(1000); // whatever the app tries, it has tried by now
        }

        const tree = [
          ...(await processTree(app.process.pid)),
          ...(bus ? await processTree(bus.child.pid) : []),
        ];
        const before = await cpuTimes(tree);
        await sleep(kRunMs);
        const used = cpuBetween(before, await cpuTimes(tree));
        assert.equal(
          await driver.findElement({ css: '#btn-play' }).getText(),
          'Pause',
          'the routine still runs',
        );

        const look = await driver.executeScript(
          "return matchMedia('(prefers-color-scheme: dark)').matches",
        );
        assert.equal(look, kind.dark, 'the colour scheme');

        if (logind) {
          await logind.sleep();
          await logind.wake();
          await waitFor(
            () => driver.executeScript('return window.__sleeps.length === 2'),
            10000,
            'the page to hear the sleep and the wake',
          );
          assert.deepEqual(await driver.executeScript('return window.__sleeps'), [
            { sleeping: true },
            { sleeping: false },
          ]);
        }

        await driver.findElement({ css: '#btn-reset' }).click();
        if (kind.awake === 'portal')
          await waitFor(() => standIn.count('Close') > 0, 10000, 'Close');
        if (kind.awake === 'screensaver')
          await waitFor(() => standIn.count('UnInhibit') > 0, 10000, 'UnInhibit');

        const watched = monitor
          ? monitor.calls.filter((c) => kWatched.has(`${c.interface}.${c.member}`))
          : [];
        const count = (member) => watched.filter((c) => c.member === member).length;
        figures.push({
          session: kind.name.replace(/ \(.*\)$/, ''),
          'CPU ms / 15 s': Math.round(used),
          '% of a core': Number(((used / kRunMs) * 100).toFixed(1)),
          'Inhibit calls': count('Inhibit'),
          'Read/ReadOne calls': count('Read') + count('ReadOne'),
          'all calls on the bus': monitor ? monitor.calls.length : '-',
        });
        assert.ok(
          watched.length <= kCallBound,
          `screen-awake and colour-scheme calls: ${watched.length}\n${JSON.stringify(watched.slice(0, 20))}`,
        );
        // One attempt each at most per wish: the portal, then the screen saver.
        assert.ok(count('Inhibit') <= 4, `Inhibit calls: ${count('Inhibit')}`);
        // ReadOne, then Read once when ReadOne is unknown: never more.
        assert.ok(
          count('ReadOne') <= 1 && count('Read') <= 1,
          `Read calls: ${JSON.stringify(watched)}`,
        );
      } finally {
        for (const step of cleanup) await step();
      }
    });
  }
});

// Corvane on Wayland: the host's checks once under a headless Weston (pixman
// renderer, so its output holds real pixels), with GDK_BACKEND=wayland and no X
// display. WebKitWebDriver drives the window there as under X; that the window is
// shown and the page drawn is read from the compositor's own screenshot
// (weston-screenshooter, allowed by --debug).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startApp } from './lib/app.mjs';
import { stop } from './lib/desktop_session.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

const run = promisify(execFile);
const kSocket = 'wayland-corvane';
const kRunning = [255, 159, 107]; // the running entry's border

let runtime;
let weston;
let app;
let env;

before(async () => {
  runtime = await mkdtemp(path.join(os.tmpdir(), 'corvane-wayland-'));
  weston = spawn(
    'weston',
    [
      '--backend=headless-backend.so',
      '--use-pixman',
      `--socket=${kSocket}`,
      '--idle-time=0',
      '--width=1280',
      '--height=1024',
      '--debug',
    ],
    { env: { ...process.env, XDG_RUNTIME_DIR: runtime }, stdio: 'ignore' },
  );
  await waitFor(async () => (await readdir(runtime)).includes(kSocket), 20000, 'the compositor');
  env = {
    GDK_BACKEND: 'wayland',
    WAYLAND_DISPLAY: kSocket,
    XDG_RUNTIME_DIR: runtime,
    DISPLAY: undefined,
  };
  app = await startApp({ env });
});

after(async () => {
  await app?.stop();
  await stop(weston);
  if (runtime) await rm(runtime, { recursive: true, force: true });
});

// The compositor's whole output as raw RGB, with its size.
async function screenshot() {
  const before = new Set(await readdir(runtime));
  await run('weston-screenshooter', [], {
    cwd: runtime,
    env: { ...process.env, ...env, DISPLAY: '' },
    timeout: 20000,
  });
  const file = (await readdir(runtime)).find((f) => f.endsWith('.png') && !before.has(f));
  assert.ok(file, 'the compositor wrote a screenshot');
  const { stdout } = await run('convert', [path.join(runtime, file), '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    maxBuffer: 64 << 20,
  });
  await rm(path.join(runtime, file));
  return stdout;
}

function countColour(rgb, [r, g, b]) {
  let count = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3)
    if (rgb[i] === r && rgb[i + 1] === g && rgb[i + 2] === b) count++;
  return count;
}

test('under Wayland the window shows, the page draws and a routine runs', async () => {
  const { driver } = app;
  assert.equal(
    await driver.executeScript('return typeof window.__corvane.invoke'),
    'function',
    'the bridge is there',
  );
  const size = await app.invoke('get_window_size', {});
  assert.equal(size.ok, true, JSON.stringify(size));
  assert.ok(size.value[0] >= 1024 && size.value[1] >= 768, JSON.stringify(size));

  await app.invoke('create_file_list', { text: 'Sentadillas', nameFile: 'list.txt' });
  await driver.navigate().refresh();
  await setUpRoutine(driver, [[0, 6]], 1);
  await driver.findElement({ css: '#btn-play' }).click();
  assert.equal(await driver.findElement({ css: '#btn-play' }).getText(), 'Pause');

  // On the compositor's output: the page, with the running entry's colour. The
  // click's answer comes before the compositor has the new frame (on a busy
  // machine by a second or more), so the screen is read until it shows.
  let running = 0;
  for (let attempt = 0; attempt < 20 && running <= 50; attempt++) {
    if (attempt > 0) await sleep(250);
    running = countColour(await screenshot(), kRunning);
  }
  assert.ok(running > 50, `pixels of the running entry's border on the screen: ${running}`);

  await waitFor(
    () =>
      driver.executeScript(
        "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
      ),
    15000,
    'the routine to end',
  );
  assert.equal(
    await driver.executeScript("return document.querySelector('.cycle input').value"),
    '0',
  );
  await sleep(200);
  assert.equal(countColour(await screenshot(), kRunning), 0, 'nothing runs any more');
});

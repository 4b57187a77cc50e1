// The desktop's actions and files reach the routine: `corvane --action=…` and the
// bus's org.freedesktop.Application.ActivateAction (what the dock's actions run)
// drive the running window, or start one that does it once its page is ready;
// `corvane FILE` hands the file's path to the running page. And the command
// line's own answers: --help in the desktop's language, 2 for what it cannot take.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { binary, makeDirs, startApp } from './lib/app.mjs';
import { startBus } from './lib/desktop_session.mjs';
import { waitFor } from './lib/wait.mjs';

const runFile = promisify(execFile);
const kApp = 'com.corvane.app';

// Runs the executable to its end: { code, stdout, stderr }.
async function corvane(args, env = {}) {
  try {
    const { stdout, stderr } = await runFile(binary(), args, {
      env: { ...process.env, CORVANE_AUTOMATION: '', ...env },
      timeout: 60000,
    });
    return { code: 0, stdout, stderr };
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    return { code: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

// A data folder whose kept board holds two entries of 40 s, so Play can start at once.
async function dirsWithBoard() {
  const dirs = await makeDirs();
  const folder = path.join(dirs.data, kApp);
  await mkdir(folder, { recursive: true, mode: 0o700 });
  const entry = { name: 'Plancha', minutes: '0', seconds: '40' };
  const board = { entries: [entry, { ...entry, name: 'Sentadillas' }], cycles: 1, countIn: false };
  await writeFile(
    path.join(folder, 'routines.json'),
    JSON.stringify({ version: 1, board, routines: [] }),
  );
  return dirs;
}

const playCaption = (app) =>
  app.driver.executeScript("return document.getElementById('btn-play').textContent");
const boardRead = (app) =>
  app.driver.executeScript(
    "return document.documentElement.dataset.keptBoard === 'read' && document.querySelectorAll('.item-draggabled').length",
  );

describe('the command line answers on the terminal', () => {
  test('--help lists the options and actions in the desktop language', async () => {
    const cases = [
      { language: 'es_ES.UTF-8', usage: /^Uso: corvane/, option: /muestra esta ayuda/ },
      { language: 'en_GB.UTF-8', usage: /^Usage: corvane/, option: /shows this help/ },
    ];
    for (const { language, usage, option } of cases) {
      const { code, stdout, stderr } = await corvane(['--help'], {
        LANGUAGE: '',
        LC_ALL: '',
        LANG: language,
      });
      assert.equal(code, 0, stderr);
      assert.match(stdout, usage);
      assert.match(stdout, option);
      for (const action of ['playpause', 'next', 'extend', 'reset', 'gym'])
        assert.match(stdout, new RegExp(`^  ${action} +\\S`, 'm'), `${language}: ${action}`);
      assert.doesNotMatch(stdout, /is starting/);
    }
  });

  test('what it cannot take ends with status 2 and one line', async () => {
    for (const [args, named] of [
      [['--frobnicate'], '--frobnicate'],
      [['--action=dance'], 'dance'],
      [['--action'], '--action'],
    ]) {
      const { code, stdout, stderr } = await corvane(args, { LANGUAGE: 'en' });
      assert.equal(code, 2, `${args}: ${stderr}`);
      assert.equal(stdout, '');
      assert.equal(stderr.trimEnd().split('\n').length, 1, stderr);
      assert.ok(stderr.includes(named), stderr);
    }
  });
});

describe('actions and files reach the running window', () => {
  let bus, app;
  const env = () => ({ DBUS_SESSION_BUS_ADDRESS: bus.address });
  const gdbus = async (...args) =>
    (await runFile('gdbus', args, { env: { ...process.env, ...env() } })).stdout;
  const activateAction = (name) =>
    gdbus(
      'call',
      '--session',
      '--dest',
      kApp,
      '--object-path',
      '/com/corvane/app',
      '--method',
      'org.freedesktop.Application.ActivateAction',
      name,
      '[]',
      '{}',
    );

  before(async () => {
    bus = await startBus();
  });

  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  test('a second launch and ActivateAction drive the run; a file goes to the page', async () => {
    // The driven window takes the session's name as a desktop-started one does.
    app = await startApp({
      dirs: await dirsWithBoard(),
      env: { ...env(), CORVANE_AUTOMATION_UNIQUE: '1' },
    });
    await waitFor(async () => (await boardRead(app)) === 2, 20000, 'the kept board');
    await app.driver.executeScript(
      "window.__opened = []; window.addEventListener('corvane:open-routine', (e) => window.__opened.push(e.detail.path));",
    );

    const second = await corvane(['--action=playpause'], env());
    assert.equal(second.code, 0, second.stderr);
    assert.doesNotMatch(second.stdout, /is starting/, 'the second launch opened no window');
    await waitFor(async () => (await playCaption(app)) === 'Pause', 20000, 'the run started');

    await activateAction('playpause');
    await waitFor(async () => (await playCaption(app)) === 'Play', 20000, 'the run paused');

    // The gym view, as the dock's third action opens it.
    await activateAction('gym');
    await waitFor(
      () => app.driver.executeScript("return !!document.getElementById('gym-view')"),
      20000,
      'the gym view',
    );

    const file = path.join(app.dirs.root, 'mi rutina.corvane');
    await writeFile(file, '{}');
    const opener = await corvane([file, 'relativa.corvane'], env());
    assert.equal(opener.code, 0, opener.stderr);
    await waitFor(
      async () => (await app.driver.executeScript('return window.__opened.length')) === 2,
      20000,
      'both files delivered',
    );
    assert.deepEqual(await app.driver.executeScript('return window.__opened'), [
      file,
      path.join(process.cwd(), 'relativa.corvane'),
    ]);
  });
});

describe('an action with no window open', () => {
  let bus, app;

  before(async () => {
    bus = await startBus();
  });

  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  test('starts Corvane and runs once the page is ready', async () => {
    app = await startApp({
      dirs: await dirsWithBoard(),
      env: { DBUS_SESSION_BUS_ADDRESS: bus.address },
      args: ['--action=playpause'],
    });
    await waitFor(async () => (await playCaption(app)) === 'Pause', 20000, 'the run started');
    assert.equal(await boardRead(app), 2);
  });
});

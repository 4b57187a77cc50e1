// Training companion in the real window: Play answers at once, the ticker
// survives a worker that cannot load, the keyboard reaches every control.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Key } from 'selenium-webdriver';
import { startApp } from './lib/app.mjs';
import { startBus, startLogind } from './lib/desktop_session.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { waitFor } from './lib/wait.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const here = path.dirname(fileURLToPath(import.meta.url));

const RUNNING = 'rgb(255, 159, 107)';

async function startWithItems(names) {
  const app = await startApp();
  await app.invoke('create_file_list', { text: names.join(';'), nameFile: 'list.txt' });
  await app.driver.navigate().refresh();
  await app.driver.wait(
    () => app.driver.executeScript("return !!document.getElementById('item-0')"),
    10000,
  );
  return app;
}

describe('timer in the window', () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithItems(['Sentadillas']);
    driver = app.driver;
  });
  after(async () => app?.stop());

  test('Play shows the running colour at once (click to colour printed)', async () => {
    await setUpRoutine(driver, [[0, 30]], 1);
    await driver.executeScript(`
      window.__watch = { click: null, colour: null };
      const card = document.querySelector('.item-draggabled');
      document.addEventListener('click', () => { __watch.click = performance.now(); }, { capture: true, once: true });
      new MutationObserver((records, observer) => {
        if (getComputedStyle(card).borderTopColor === '${RUNNING}') { __watch.colour = performance.now(); observer.disconnect(); }
      }).observe(card, { attributes: true });`);
    await driver.findElement({ css: '#btn-play' }).click();
    await driver.wait(() => driver.executeScript('return window.__watch.colour !== null'), 5000);
    const watch = await driver.executeScript('return window.__watch');
    console.log(`# Play: click to running colour ${(watch.colour - watch.click).toFixed(1)} ms`);
    assert.ok(watch.colour >= watch.click);
    assert.equal(await driver.findElement({ css: '#btn-play' }).getText(), 'Pause');
    await driver.findElement({ css: '#btn-reset' }).click();
  });

  test('Space plays and pauses, R resets, when no field takes the keys; tooltips tell', async () => {
    await setUpRoutine(driver, [[0, 30]], 2);
    const state = () =>
      driver.executeScript(`return { caption: document.getElementById('btn-play').textContent,
      display: document.querySelector('.time label').textContent, cycle: document.querySelector('.cycle input').value }`);
    const press = (...keys) =>
      driver
        .actions()
        .sendKeys(...keys)
        .perform();
    await driver.executeScript('document.activeElement.blur()');
    await press(Key.SPACE);
    assert.equal((await state()).caption, 'Pause');
    await sleep(300);
    await press(Key.SPACE);
    assert.equal((await state()).caption, 'Play');
    assert.notEqual((await state()).display, '00:00:00');
    await press('r');
    assert.deepEqual(await state(), { caption: 'Play', display: '00:00:00', cycle: '2' });
    // In the cycle field the keys are the field's.
    await driver.findElement({ css: '.cycle input' }).click();
    await press('r', Key.SPACE);
    assert.equal((await state()).caption, 'Play', 'keys typed into a field are not shortcuts');
    const tips = await driver.executeScript(
      "return ['btn-play', 'btn-reset'].map((id) => document.getElementById(id).title)",
    );
    assert.deepEqual(tips, ['Reproducir o pausar (Espacio)', 'Reiniciar (R)']);
  });

  test('a worker that fails to load: the page timers take over and the routine finishes', async () => {
    // A fresh page whose worker script cannot be fetched.
    await driver.navigate().refresh();
    await setUpRoutine(
      driver,
      [
        [0, 1],
        [0, 1],
      ],
      1,
    );
    await driver.executeScript(`
      window.__errors = [];
      const realError = console.error;
      console.error = (...args) => { __errors.push(args.map(String).join(' ')); realError(...args); };
      URL.createObjectURL = () => 'corvane://app/assets/no-such-worker.js';`);
    await driver.findElement({ css: '#btn-play' }).click();
    await driver.wait(
      () =>
        driver.executeScript(
          "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
        ),
      10000,
    );
    const state =
      await driver.executeScript(`return { log: window.corvaneTimerLog, errors: window.__errors,
      cycle: document.querySelector('.cycle input').value }`);
    assert.equal(state.log.ticker, 'page');
    assert.deepEqual(
      state.log.records.filter((r) => r.type === 'entry').map((r) => r.dueMs),
      [1000, 2000],
    );
    assert.ok(
      state.errors.some((e) => /timer worker failed/.test(e)),
      state.errors.join('\n'),
    );
    assert.equal(state.cycle, '0');
  });
});

describe('keyboard and screen readers', () => {
  let app;
  let driver;
  before(async () => {
    app = await startWithItems(['Plancha', 'Burpees']);
    driver = app.driver;
  });
  after(async () => app?.stop());

  test('labels name their fields; the remove mark is a button the keyboard can use', async () => {
    await setUpRoutine(
      driver,
      [
        [1, 0],
        [0, 30],
      ],
      2,
    );
    const labels =
      await driver.executeScript(`return [...document.querySelectorAll('.item-draggabled label, .cycle label')]
      .map((l) => [l.textContent.trim(), l.control ? l.control.className || l.control.type : null])`);
    assert.deepEqual(
      labels.map(([text]) => text),
      ['Ciclo', 'Cuenta regresiva', 'Minutos', 'Segundos', 'Minutos', 'Segundos'],
    );
    assert.ok(
      labels.every(([, control]) => control !== null),
      JSON.stringify(labels),
    );
    const remove = await driver.findElement({ css: '.item-dragged-drop' });
    assert.equal(await remove.getTagName(), 'button');
    await driver.executeScript("document.querySelector('.item-dragged-drop').focus()");
    const outline = await driver.executeScript(
      'return getComputedStyle(document.activeElement).outlineStyle',
    );
    assert.notEqual(outline, 'none', 'the focused control shows where the focus is');
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    const left = await driver.executeScript(
      "return [...document.querySelectorAll('.item-draggabled span')].map((s) => s.textContent)",
    );
    assert.deepEqual(left, ['Plancha']);
  });

  test('the add-item form keeps the focus, closes on Escape and gives the focus back', async () => {
    const opener = await driver.findElement({ css: '.btn-new-item' });
    await opener.click();
    await driver.wait(
      () =>
        driver.executeScript(
          "return document.activeElement && document.activeElement.id === 'additem-name'",
        ),
      3000,
    );
    const active = () =>
      driver.executeScript('return document.activeElement.id || document.activeElement.className');
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
    assert.equal(await active(), 'btn-add-item');
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
    assert.equal(await active(), 'additem-name', 'Tab wraps to the first field');
    await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
    assert.equal(await active(), 'btn-add-item', 'Shift+Tab wraps to the last');
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
    await driver.wait(
      () => driver.executeScript("return !document.getElementById('form-additem')"),
      3000,
    );
    assert.equal(
      await active(),
      'btn-new-item',
      'the focus is back on the button that opened the form',
    );
  });
});

describe('routines are kept', () => {
  let app;
  before(async () => {
    app = await startWithItems(['Sentadillas', 'Plancha']);
  });
  after(async () => app?.stop());

  const board = () =>
    app.driver.executeScript(`return {
    entries: [...document.querySelectorAll('.item-draggabled')].map((c) => [c.querySelector('span').textContent,
      c.querySelector('.item-time-minutes input').value, c.querySelector('.item-time-seconds input').value]),
    cycles: document.querySelector('.cycle input').value,
    countIn: document.getElementById('count-in').checked }`);
  const waitForBoard = (count) =>
    app.driver.wait(
      () =>
        app.driver.executeScript(
          `return document.querySelectorAll('.item-draggabled').length === ${count}`,
        ),
      10000,
    );
  const openRoutines = async () => {
    await app.driver.findElement({ css: '.btn-routines' }).click();
    await app.driver.wait(
      () => app.driver.executeScript("return !!document.getElementById('form-routines')"),
      3000,
    );
  };
  const listed = () =>
    app.driver.executeScript(
      "return [...document.querySelectorAll('.routine-list li')].map((li) => li.querySelector('.routine-name').textContent + ' | ' + li.querySelector('.routine-summary').textContent)",
    );

  test('the board with its durations, cycles and count-in switch comes back after a restart', async () => {
    await setUpRoutine(
      app.driver,
      [
        [0, 45],
        [1, 0],
      ],
      3,
    );
    await app.driver.findElement({ css: '#count-in' }).click();
    await sleep(500); // the board is written on the page's next turn
    await app.restart();
    await waitForBoard(2);
    assert.deepEqual(await board(), {
      entries: [
        ['Sentadillas', '0', '45'],
        ['Sentadillas', '1', '0'],
      ],
      cycles: '3',
      countIn: false,
    });
    const dir = path.join(app.dirs.data, 'com.corvane.app');
    assert.equal(
      await readFile(path.join(dir, 'list.txt'), 'utf8'),
      'Sentadillas;Plancha',
      'the list file is untouched',
    );
  });

  test('a routine saved by name is loaded after a restart, and deleted', async () => {
    await openRoutines();
    const field = await app.driver.findElement({ css: '#routine-name' });
    await field.sendKeys('Piernas', Key.ENTER);
    assert.deepEqual(await listed(), ['Piernas | 2 items · 3 ciclos']);
    await app.driver.findElement({ css: '#routine-name' }).sendKeys(Key.ESCAPE);
    await app.driver.findElement({ css: '.btn-clear-all' }).click();
    await waitForBoard(0);
    // The page hands the emptied board over after drawing it; a window closed
    // before that (a driver does it within milliseconds) would keep the old one.
    const file = path.join(app.dirs.data, 'com.corvane.app', 'routines.json');
    await waitFor(
      async () => JSON.parse(await readFile(file, 'utf8')).board?.entries.length === 0,
      10000,
      'the emptied board in routines.json',
    );

    await app.restart();
    await app.driver.wait(
      () => app.driver.executeScript("return !!document.querySelector('.btn-routines')"),
      10000,
    );
    await sleep(500);
    assert.deepEqual((await board()).entries, [], 'the emptied board was kept empty');
    await openRoutines();
    assert.deepEqual(await listed(), ['Piernas | 2 items · 3 ciclos']);
    await app.driver.findElement({ css: '.btn-load-routine' }).click();
    await waitForBoard(2);
    assert.deepEqual(await board(), {
      entries: [
        ['Sentadillas', '0', '45'],
        ['Sentadillas', '1', '0'],
      ],
      cycles: '3',
      countIn: false,
    });

    await openRoutines();
    await app.driver.findElement({ css: '.btn-delete-routine' }).click();
    assert.deepEqual(await listed(), []);
    // Saves are written off the window's thread, once a burst of changes ends.
    const stored = await waitFor(
      async () => {
        const kept = JSON.parse(await readFile(file, 'utf8'));
        return kept.routines.length === 0 && kept;
      },
      10000,
      'the deletion in routines.json',
    );
    assert.deepEqual(stored.routines, []);
  });
});

// A private session bus with stand-ins for the notification service and the
// screen's idle inhibit (lib/stand_in_session.py, with `args`); `calls` is what
// they were asked, in order.
async function startSession(args) {
  const started = (child, pattern) =>
    new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        const m = out.match(pattern);
        if (m) resolve(m);
      });
      child.stderr.on('data', (d) => {
        out += d;
      });
      child.once('exit', (code) =>
        reject(new Error(`ended (${code}) before it was ready: ${out}`)),
      );
    });
  // Nothing installed on the machine can be started on this bus: an installed
  // portal back end would otherwise answer the Inhibit in the stand-ins' place.
  const { child: bus, address } = await startBus();
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const service = spawn(path.join(here, 'lib/stand_in_session.py'), args, {
    env,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  await started(service, /^ready$/m);
  const session = { address, calls: [] };
  let buffer = '';
  service.stdout.on('data', (d) => {
    buffer += d;
    const lines = buffer.split('\n');
    buffer = lines.pop();
    for (const line of lines) if (line.startsWith('{')) session.calls.push(JSON.parse(line));
  });
  session.waitFor = async (what, count = 1, timeout = 10000) => {
    const deadline = Date.now() + timeout;
    while (session.calls.filter((c) => c.call === what).length < count) {
      if (Date.now() > deadline)
        throw new Error(`no ${what} call #${count}: ${JSON.stringify(session.calls)}`);
      await sleep(50);
    }
    return session.calls.filter((c) => c.call === what)[count - 1];
  };
  // A portal that answers when told (--portal-answers-when-told) answers now.
  session.answer = () => service.stdin.write('answer\n');
  session.stop = async () => {
    for (const child of [service, bus]) {
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await exited;
    }
  };
  return session;
}

// The application process WebKitWebDriver started, and whether it still runs.
async function appPid(driverPid) {
  return waitFor(
    async () => {
      for (const entry of await readdir('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
        const [, comm, rest] = stat.match(/^\d+ \((.*)\) (.*)$/s) ?? [];
        if (comm === 'corvane' && Number(rest.split(' ')[1]) === driverPid) return Number(entry);
      }
      return null;
    },
    5000,
    'the application process',
  );
}

async function alive(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  return stat !== null && !/^\d+ \(.*\) Z /s.test(stat);
}

describe('desktop services while training', () => {
  test('hidden window: each finish is a notification naming the next entry; the screen is kept awake only while running', async () => {
    const session = await startSession(['--inhibit', 'portal']);
    const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: session.address } });
    const driver = app.driver;
    try {
      await app.invoke('create_file_list', { text: 'Sentadillas;Plancha', nameFile: 'list.txt' });
      await driver.navigate().refresh();
      await driver.wait(
        () => driver.executeScript("return !!document.getElementById('item-0')"),
        10000,
      );
      await setUpRoutine(
        driver,
        [
          [0, 1],
          [0, 2],
        ],
        1,
      );
      const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$'], {
        encoding: 'utf8',
      })
        .trim()
        .split('\n')[0];
      // Hidden first (unmapped: there is no window manager to minimise it), then Play.
      execFileSync('xdotool', ['windowunmap', id]);
      await driver.wait(() => driver.executeScript('return document.hidden'), 5000);
      await driver.executeScript("document.getElementById('btn-play').click()");
      const taken = await session.waitFor('Inhibit');
      assert.equal(taken.flags, 8, 'the idle flag');
      await driver.wait(
        () =>
          driver.executeScript(
            "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
          ),
        10000,
      );
      const first = await session.waitFor('Notify');
      const last = await session.waitFor('Notify', 2);
      assert.deepEqual(
        [first.summary, first.body],
        ['Sigue: Sentadillas 0:02', 'Terminó Sentadillas.'],
      );
      assert.deepEqual(
        [last.summary, last.body],
        ['Rutina terminada', 'Terminó Sentadillas. ¡Buen trabajo!'],
      );
      const released = await session.waitFor('Close');
      assert.equal(released.handle, taken.handle, 'released when the routine finished');
      execFileSync('xdotool', ['windowmap', id]);
      await driver.wait(() => driver.executeScript('return !document.hidden'), 5000);

      // Pause and Reset release it; a shown window gets no notification.
      await driver.findElement({ css: '#btn-reset' }).click();
      await driver.findElement({ css: '#btn-play' }).click();
      await session.waitFor('Inhibit', 2);
      await driver.findElement({ css: '#btn-play' }).click();
      await session.waitFor('Close', 2);
      await driver.findElement({ css: '#btn-play' }).click();
      await session.waitFor('Inhibit', 3);
      await driver.findElement({ css: '#btn-reset' }).click();
      await session.waitFor('Close', 3);
      // Closing the window while running releases it too.
      await driver.findElement({ css: '#btn-play' }).click();
      const held = await session.waitFor('Inhibit', 4);
      await app.quit();
      assert.equal((await session.waitFor('Close', 4)).handle, held.handle);
      assert.equal(session.calls.filter((c) => c.call === 'Notify').length, 2);
    } finally {
      await app.stop();
      await session.stop();
    }
  });

  test('without the inhibit portal the screen saver interface is used', async () => {
    const session = await startSession(['--inhibit', 'screensaver']);
    const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: session.address } });
    try {
      await app.invoke('create_file_list', { text: 'Plancha', nameFile: 'list.txt' });
      await app.driver.navigate().refresh();
      await setUpRoutine(app.driver, [[0, 30]], 1);
      await app.driver.findElement({ css: '#btn-play' }).click();
      const taken = await session.waitFor('Inhibit');
      assert.equal(taken.app, 'Corvane');
      await app.driver.findElement({ css: '#btn-play' }).click();
      assert.equal((await session.waitFor('UnInhibit')).cookie, taken.cookie);
    } finally {
      await app.stop();
      await session.stop();
    }
  });

  // A portal whose back end cannot inhibit answers the call, then says so in its
  // request's Response: the screen saver is asked instead.
  test('a portal that refuses in its Response: the screen saver keeps the screen awake', async () => {
    const session = await startSession(['--inhibit', 'portal,screensaver', '--portal-refuses']);
    const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: session.address } });
    try {
      await app.invoke('create_file_list', { text: 'Plancha', nameFile: 'list.txt' });
      await app.driver.navigate().refresh();
      await setUpRoutine(app.driver, [[0, 40]], 1);
      await app.driver.findElement({ css: '#btn-play' }).click();
      await session.waitFor('Response');
      const saver = await session.waitFor('Inhibit', 2);
      assert.equal(saver.app, 'Corvane');
      await app.driver.findElement({ css: '#btn-play' }).click();
      assert.equal((await session.waitFor('UnInhibit')).cookie, saver.cookie);
    } finally {
      await app.stop();
      await session.stop();
    }
  });

  // A portal too busy to answer in time: the app gives its Inhibit up and keeps
  // the screen awake through the screen saver. The request it named beforehand
  // (handle_token) is closed on giving up and again when the late answer comes,
  // so no inhibit is left that nobody can close; Pause releases the screen saver's.
  test('a late answer from the inhibit portal leaves nothing held', async () => {
    const session = await startSession([
      '--inhibit',
      'portal,screensaver',
      '--portal-answers-when-told',
    ]);
    const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: session.address } });
    try {
      await app.invoke('create_file_list', { text: 'Plancha', nameFile: 'list.txt' });
      await app.driver.navigate().refresh();
      await setUpRoutine(app.driver, [[0, 40]], 1);
      await app.driver.findElement({ css: '#btn-play' }).click();
      const asked = await session.waitFor('Inhibit');
      assert.ok(asked.handle, 'the portal is asked first');
      // The app's own wait for the portal ends: the screen saver is asked.
      const saver = await session.waitFor('Inhibit', 2, 20000);
      assert.equal(saver.app, 'Corvane');
      session.answer(); // the portal's answer, late
      await session.waitFor('answered');
      const closed = await waitFor(
        () => session.calls.find((c) => c.call === 'Close' && c.handle === asked.handle),
        10000,
        `Close of ${asked.handle}: ${JSON.stringify(session.calls)}`,
      );
      assert.equal(closed.held, 0, 'no portal inhibit left');
      assert.ok(
        session.calls.indexOf(closed) < session.calls.indexOf(saver),
        'closed on giving up, before the screen saver was asked',
      );
      assert.ok(asked.token, 'the request was named before the answer');
      await app.driver.findElement({ css: '#btn-play' }).click();
      assert.equal((await session.waitFor('UnInhibit')).cookie, saver.cookie);
      const last = session.calls.filter((c) => 'held' in c).at(-1);
      assert.equal(last.held, 0, `portal inhibits still held: ${JSON.stringify(session.calls)}`);
    } finally {
      await app.stop();
      await session.stop();
    }
  });

  // logind suspends at once unless a delay lock holds it: while the routine
  // runs one is held, so the page hears the sleep and pauses before the machine
  // sleeps (not after the wake, which counted the night as training); it is
  // let go once the page has paused, and taken anew when the routine runs again.
  test('a suspend waits for the page to pause: a delay lock while the routine runs', async () => {
    const systemBus = await startBus();
    const logind = await startLogind(systemBus);
    const session = await startSession(['--inhibit', 'none']);
    const app = await startApp({
      env: {
        DBUS_SESSION_BUS_ADDRESS: session.address,
        DBUS_SYSTEM_BUS_ADDRESS: systemBus.address,
      },
    });
    const { driver } = app;
    const locks = () => logind.calls.filter((c) => c.call === 'Inhibit');
    const released = (lock) =>
      waitFor(
        () => logind.calls.some((c) => c.call === 'released' && c.lock === lock.lock),
        10000,
        `the release of lock ${lock.lock}: ${JSON.stringify(logind.calls)}`,
      );
    const playLabel = () => driver.findElement({ css: '#btn-play' }).getText();
    try {
      await app.invoke('create_file_list', { text: 'Plancha', nameFile: 'list.txt' });
      await driver.navigate().refresh();
      await setUpRoutine(driver, [[0, 40]], 1);
      await driver.findElement({ css: '#btn-play' }).click();
      const lock = await waitFor(() => locks()[0], 10000, 'a sleep lock while running');
      assert.deepEqual([lock.what, lock.mode, lock.who], ['sleep', 'delay', 'Corvane']);

      await logind.sleep();
      assert.deepEqual(
        logind.calls.find((c) => c.call === 'sleep').delay_locks,
        [lock.lock],
        'held when the sleep was announced',
      );
      await released(lock);
      assert.notEqual(await playLabel(), 'Pause', 'paused before the lock was let go');
      await logind.wake();
      assert.equal(locks().length, 1, 'paused: no lock after waking');

      await driver.findElement({ css: '#btn-play' }).click();
      const again = await waitFor(() => locks()[1], 10000, 'a new lock when running again');
      await driver.findElement({ css: '#btn-play' }).click(); // Pause
      await released(again);
    } finally {
      await app.stop();
      await session.stop();
      await logind.stop();
      await systemBus.stop();
    }
  });

  // A screen saver that has stopped answering holds the screen awake when the
  // window closes: the release goes out without waiting for its answer (the
  // close once waited the call's 5 s for it), and the routine changed right
  // before is written all the same. The time to the process's end is printed.
  test('closing never waits for a screen saver that has stopped answering', async (t) => {
    const session = await startSession(['--inhibit', 'screensaver', '--release-unanswered']);
    const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: session.address } });
    try {
      await app.invoke('create_file_list', { text: 'Plancha', nameFile: 'list.txt' });
      await app.driver.navigate().refresh();
      await setUpRoutine(app.driver, [[0, 30]], 7);
      await app.driver.findElement({ css: '#btn-play' }).click();
      const taken = await session.waitFor('Inhibit');
      const pid = await appPid(app.process.pid);
      const closing = Date.now();
      await app.driver.close(); // the window's close, as the user's click does
      await waitFor(async () => !(await alive(pid)), 20000, 'the process to end');
      t.diagnostic(`process gone ${Date.now() - closing} ms after the window was closed`);
      const released = await session.waitFor('UnInhibit');
      assert.equal(released.cookie, taken.cookie);
      assert.equal(released.answer_wanted, false, 'the close waited for the answer');
      const kept = JSON.parse(
        await readFile(path.join(app.dirs.data, 'com.corvane.app', 'routines.json'), 'utf8'),
      );
      assert.equal(kept.board.cycles, 7, 'the last change before closing');
    } finally {
      await app.stop();
      await session.stop();
    }
  });
});

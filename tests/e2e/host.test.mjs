// The native host in the real window: embedded page, command bridge, list file,
// window size, storage across restarts, outside links and the access rules.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { makeDirs, registerStandInBrowser, startApp } from './lib/app.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sh = (command, args) => execFileSync(command, args, { encoding: 'utf8' }).trim();

async function waitFor(check, timeout = 10000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) return value;
    await sleep(100);
  }
}

describe('native host', () => {
  let app;
  let opened;

  before(async () => {
    const dirs = await makeDirs();
    opened = path.join(dirs.root, 'opened.txt');
    const browser = path.join(dirs.root, 'browser.sh');
    await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    await chmod(browser, 0o755);
    await registerStandInBrowser(dirs, browser);
    app = await startApp({ dirs });
  });

  after(async () => {
    await app?.stop();
  });

  test('the page comes from the embedded assets', async () => {
    const page = await app.driver.executeScript(`return {
      origin: location.origin, href: location.href, title: document.title,
      script: document.querySelector('script[type=module]').getAttribute('src'),
      style: document.querySelector('link[rel=stylesheet]').getAttribute('href'),
      version: document.body.innerText.includes('Version: 2.2.5'),
    }`);
    assert.equal(page.href, 'corvane://app/index.html');
    assert.match(page.script, /^\/assets\/index-[A-Za-z0-9_-]+\.js$/);
    assert.match(page.style, /^\/assets\/index-[A-Za-z0-9_-]+\.css$/);
    assert.ok(page.version);
    // Unknown paths serve the start page; every fetch of the origin succeeds.
    const fallback = await app.driver.executeAsyncScript(`const done = arguments[0];
      fetch('/no/such/file').then(async (r) => done({ status: r.status, type: r.headers.get('content-type'),
        root: (await r.text()).includes('<div id="root">') }), (e) => done(String(e)));`);
    assert.deepEqual(fallback, { status: 200, type: 'text/html', root: true });
    // The path is decoded once: an escaped "%" stays one, and a bad escape is just an unknown path.
    const served = await app.driver.executeAsyncScript(`const done = arguments[0];
      Promise.all(['/%66avicon.svg', '/%2566avicon.svg', '/%zz', '/a%00.svg'].map((p) => fetch(p).then(
        (r) => r.status + ' ' + r.headers.get('content-type'), (e) => 'failed ' + e))).then(done);`);
    assert.deepEqual(served, [
      '200 image/svg+xml',
      '200 text/html',
      '200 text/html',
      '200 text/html',
    ]);
  });

  test('commands answer through window.__corvane.invoke', async () => {
    assert.deepEqual(await app.invoke('greet', { name: 'Ana' }), {
      ok: true,
      value: 'Hola, Ana! Sos un reberendo pelotudo!',
    });
    assert.deepEqual(await app.invoke('temporizador', {}), {
      ok: true,
      value: 'El temporizador se ha iniciado',
    });
    assert.deepEqual(await app.invoke('Greet', {}), {
      ok: false,
      error: 'Command Greet not found',
    });
    assert.deepEqual(await app.invoke('read_file_list', {}), {
      ok: false,
      error:
        'invalid args `nameFile` for command `read_file_list`: command read_file_list missing required key nameFile',
    });
    assert.deepEqual(await app.invoke('read_file_list', { nameFile: '../x.txt' }), {
      ok: false,
      error: 'invalid file name',
    });
  });

  test('the list file round-trips through the data folder', async () => {
    assert.deepEqual(await app.invoke('read_file_list', { nameFile: 'list.txt' }), {
      ok: true,
      value: '',
    });
    const text = 'Sentadillas;Abdominales día 2';
    assert.deepEqual(await app.invoke('create_file_list', { text, nameFile: 'list.txt' }), {
      ok: true,
      value: null,
    });
    assert.equal(
      await readFile(path.join(app.dirs.data, 'com.corvane.app', 'list.txt'), 'utf8'),
      text,
    );
    assert.deepEqual(await app.invoke('read_file_list', { nameFile: 'list.txt' }), {
      ok: true,
      value: text,
    });
  });

  test('get_window_size answers the inner size and follows a resize', async () => {
    assert.deepEqual(await app.invoke('get_window_size', {}), { ok: true, value: [1024, 768] });
    await app.driver.manage().window().setRect({ width: 1200, height: 900 });
    const resized = await waitFor(async () => {
      const answer = await app.invoke('get_window_size', {});
      return answer.value[0] !== 1024 ? answer : null;
    });
    assert.ok(resized, 'the size did not change after the resize');
    const inner = await app.driver.executeScript('return [innerWidth, innerHeight]');
    assert.deepEqual(resized.value, inner);
  });

  test("an opener failure answers in the operating system's form", async () => {
    // No handler for tel: here; GIO's "not supported" is the system's EOPNOTSUPP.
    assert.deepEqual(await app.invoke('plugin:opener|open_url', { url: 'tel:+34600000000' }), {
      ok: false,
      error: 'Operation not supported (os error 95)',
    });
  });

  test('plug-in calls outside the rules are refused', async () => {
    assert.deepEqual(await app.invoke('plugin:window|set_size', {}), {
      ok: false,
      error: 'Command plugin:window|set_size not allowed by ACL',
    });
    // Without a "|" the name is no plug-in call at all.
    assert.deepEqual(await app.invoke('plugin:foo', {}), {
      ok: false,
      error: 'Command plugin:foo not found',
    });
  });

  test('calls without the launch key are refused', async () => {
    const answer = await app.driver.executeAsyncScript(`const done = arguments[0];
      window.webkit.messageHandlers.corvane.postMessage(JSON.stringify({ cmd: 'greet', args: { name: 'x' } }))
        .then((v) => done('answered: ' + v), (e) => done('refused: ' + e.message));`);
    assert.match(answer, /^refused: /);
  });

  test('a plain click on a _blank link goes to the default browser', async () => {
    await app.driver.executeScript(`const a = document.createElement('a');
      a.id = 'outside'; a.href = 'https://example.org/path?q=1'; a.target = '_blank'; a.textContent = 'outside';
      a.style = 'position:fixed;top:300px;left:300px;z-index:99999;font-size:30px';
      document.body.append(a);`);
    await app.driver.findElement({ id: 'outside' }).click();
    const log = await waitFor(() => readFile(opened, 'utf8').catch(() => ''));
    assert.equal(log, 'https://example.org/path?q=1\n');
    assert.equal(
      await app.driver.executeScript('return location.href'),
      'corvane://app/index.html',
    );
  });

  test('local storage survives a restart', async () => {
    await app.driver.executeScript(
      "localStorage.setItem('corvane-e2e', 'kept'); sessionStorage.setItem('s', '1')",
    );
    assert.equal(await app.driver.executeScript("return sessionStorage.getItem('s')"), '1');
    await app.restart();
    assert.equal(
      await app.driver.executeScript("return localStorage.getItem('corvane-e2e')"),
      'kept',
    );
    assert.equal(await app.driver.executeScript("return sessionStorage.getItem('s')"), null);
  });
});

describe('data folder', () => {
  test('a data folder that cannot be made is said clearly and nothing moves elsewhere', async () => {
    const dirs = await makeDirs();
    const blocker = path.join(dirs.root, 'not-a-folder');
    await writeFile(blocker, 'x');
    const app = await startApp({ dirs, env: { XDG_DATA_HOME: blocker } });
    try {
      assert.match(
        app.log,
        /Corvane cannot use its data folder .*not-a-folder\/com\.corvane\.app: Not a directory \(os error 20\); nothing the page stores/,
      );
      // The page runs; its storage lives for this run only, and the list file says why it fails.
      assert.equal(
        await app.driver.executeScript(
          "localStorage.setItem('k', 'v'); return localStorage.getItem('k')",
        ),
        'v',
      );
      assert.deepEqual(await app.invoke('read_file_list', { nameFile: 'list.txt' }), {
        ok: false,
        error: 'Not a directory (os error 20)',
      });
      await app.restart();
      assert.equal(await app.driver.executeScript("return localStorage.getItem('k')"), null);
    } finally {
      await app.stop();
    }
  });
});

describe('window size and scale', () => {
  // GTK's own options (--display) are never taken: the command line is the
  // application's (tests/native/command_line_test.cpp refuses them).
  for (const { scale, initial, shrunk } of [
    { scale: '1', initial: [1024, 768], shrunk: [1024, 768] },
    { scale: '2', initial: [2048, 1536], shrunk: [1200, 800] },
  ]) {
    test(`at scale ${scale} the window opens at ${initial} and keeps a minimum of 1024x768 physical pixels`, async () => {
      const app = await startApp({
        env: { GDK_SCALE: scale },
      });
      try {
        assert.deepEqual(await app.invoke('get_window_size', {}), { ok: true, value: initial });
        await app.driver.manage().window().setRect({ width: 600, height: 400 });
        await sleep(300); // give a refused shrink the time a granted one would take
        const answer = await waitFor(async () => {
          const size = await app.invoke('get_window_size', {});
          return size.value[0] !== initial[0] || scale === '1' ? size : null;
        });
        assert.deepEqual(answer, { ok: true, value: shrunk });
      } finally {
        await app.stop();
      }
    });
  }
});

describe('context menu', () => {
  // The context menu of the page, opened with a real right click at `where` (a CSS
  // selector, or a spot of the page's background): the height of its window, or
  // null when no menu appeared within `wait` ms.
  async function contextMenuHeight(env, where = null, wait = 10000) {
    const app = await startApp({ env });
    try {
      let [x, y] = [500, 400];
      if (where) {
        [x, y] = await app.driver.executeScript(
          `const r = document.querySelector(arguments[0]).getBoundingClientRect();
           return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
          where,
        );
      }
      const visible = () =>
        sh('xdotool', ['search', '--onlyvisible', '--maxdepth', '1', '--name', '']).split('\n');
      const before = visible();
      const window = sh('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$']).split(
        '\n',
      )[0];
      sh('xdotool', ['mousemove', '--window', window, String(x), String(y), 'click', '3']);
      const menu = await waitFor(
        () =>
          visible().find(
            (w) =>
              !before.includes(w) &&
              /Geometry: \d+x(\d+)/.exec(sh('xdotool', ['getwindowgeometry', w]))[1] > 20,
          ),
        wait,
      ).catch(() => null);
      if (!menu) return null;
      return Number(/Geometry: \d+x(\d+)/.exec(sh('xdotool', ['getwindowgeometry', menu]))[1]);
    } finally {
      await app.stop();
    }
  }

  test('the page itself has no menu: no Back, Forward or Reload', async () => {
    assert.equal(await contextMenuHeight({}, null, 5000), null);
  });

  test('a text field has its editing menu', async () => {
    assert.ok((await contextMenuHeight({}, '.cycle input')) > 20, 'a menu in the cycle field');
  });

  test('only CORVANE_DEVTOOLS=1 puts the inspector in the context menu', async () => {
    assert.ok(
      (await contextMenuHeight({ CORVANE_DEVTOOLS: '1' })) > 20,
      'with CORVANE_DEVTOOLS=1 the page offers Inspect Element',
    );
  });
});

describe('load', () => {
  test('a thousand items and a routine of two hundred entries: drawn, kept and read back whole', async () => {
    const dirs = await makeDirs();
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    const names = Array.from({ length: 1000 }, (_, i) => `Ejercicio ${i} día`.slice(0, 18));
    await writeFile(path.join(folder, 'list.txt'), names.join(';'));
    const app = await startApp({ dirs });
    try {
      const items = () =>
        app.driver.executeScript(
          "return [...document.querySelectorAll('#container-list-items .item')].map((e) => e.textContent)",
        );
      assert.ok(
        await waitFor(async () => (await items()).length === 1000, 20000),
        'the catalogue was not drawn',
      );
      assert.deepEqual(await items(), names);

      await app.driver.manage().setTimeouts({ script: 120000 });
      const cards = await app.driver.executeAsyncScript(`const done = arguments[0];
        (async () => {
          const until = (check) => new Promise((resolve) => (function poll() { check() ? resolve() : setTimeout(poll, 5); })());
          const board = () => document.querySelector('.container-items');
          for (let i = 0; i < 200; i += 1) {
            const source = document.getElementById('item-' + (i * 5));
            const dt = new DataTransfer();
            const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
            fire(source, 'dragstart');
            await until(() => document.getElementById('delete-item'));
            fire(board(), 'dragenter'); fire(board(), 'dragover'); fire(board(), 'drop'); fire(source, 'dragend');
            await until(() => !document.getElementById('delete-item'));
          }
          done([...document.querySelectorAll('.item-draggabled span')].map((e) => e.textContent));
        })();`);
      assert.deepEqual(
        cards,
        Array.from({ length: 200 }, (_, i) => names[i * 5]),
      );

      // One more item through the form: the page reads the long text, appends, writes it back.
      await app.driver.findElement({ css: '.btn-new-item' }).click();
      await app.driver
        .findElement({ css: '#form-additem input[type=text]' })
        .sendKeys('Plancha final');
      await app.driver.findElement({ css: '#form-additem button[type=submit]' }).click();
      const expected = [...names, 'Plancha final'].join(';');
      const listFile = path.join(folder, 'list.txt');
      assert.ok(
        await waitFor(async () => (await readFile(listFile, 'utf8')) === expected),
        'the file did not get the new item',
      );

      await app.restart();
      assert.ok(
        await waitFor(async () => (await items()).length === 1001, 20000),
        'the catalogue was not drawn again',
      );
      assert.deepEqual(await items(), [...names, 'Plancha final']);
    } finally {
      await app.stop();
    }
  });
});

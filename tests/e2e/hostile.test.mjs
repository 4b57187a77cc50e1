// Hostile content against the real window: a frame of another origin, scripts
// that try to move the main frame away, and page scripts that try to get hold
// of the launch key that every bridge call carries.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startApp } from './lib/app.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A frame that tries everything a cross-origin document could try against the
// bridge, then reports to its parent.
const FRAME = `<!doctype html><meta charset="utf-8"><script>
(async () => {
  const report = { own: typeof window.__corvane };
  try { report.parent = typeof parent.__corvane; } catch (e) { report.parent = 'blocked ' + e.name; }
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
  report.handler = !!handler;
  const attempt = (message) => handler.postMessage(message).then((v) => 'answered ' + v, (e) => 'refused ' + e.message);
  if (handler) {
    report.bare = await attempt(JSON.stringify({ cmd: 'read_file_list', args: { nameFile: 'list.txt' } }));
    report.guessed = await attempt(JSON.stringify({ key: '0'.repeat(64), cmd: 'greet', args: { name: 'x' } }));
    report.object = await attempt({ key: 1, cmd: 'greet' });
    report.bytes = await attempt('{"key":"x","cmd":"greet","bytes":"yes"}');
  }
  parent.postMessage(report, '*');
})();
</script>`;

// A frame that tries to take the main frame away.
const TOP_NAVIGATOR = (target) => `<!doctype html><script>
try { top.location.href = ${JSON.stringify(target)}; parent.postMessage('tried', '*'); }
catch (e) { parent.postMessage('blocked ' + e.name, '*'); }
</script>`;

describe('hostile content', () => {
  let app;
  let server;
  let origin;
  const requests = [];

  before(async () => {
    server = http.createServer((request, response) => {
      requests.push(`${request.method} ${request.url}`);
      const url = new URL(request.url, origin);
      const page =
        url.pathname === '/frame.html'
          ? FRAME
          : url.pathname === '/top.html'
            ? TOP_NAVIGATOR(`${origin}/away.html?by=frame`)
            : '<!doctype html><title>away</title><p>elsewhere</p>';
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(page);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    origin = `http://127.0.0.1:${server.address().port}`;
    app = await startApp();
    // A script that never answers fails its test instead of stalling the run.
    await app.driver.manage().setTimeouts({ script: 30000 });
  });

  after(async () => {
    if (process.env.DEBUG_HOSTILE) console.log(requests, app?.log);
    await app?.stop();
    server?.close();
  });

  // Adds an iframe to the page and waits for its first message.
  const frameReport = (src) =>
    app.driver.executeAsyncScript(
      `const [src, done] = arguments;
    window.addEventListener('message', (event) => done(event.data), { once: true });
    const frame = document.createElement('iframe');
    frame.src = src;
    document.body.append(frame);
    setTimeout(() => done('no report'), 8000);`,
      src,
    );

  test('a frame of another origin loads but cannot call a command or reach the key', async () => {
    const report = await frameReport(`${origin}/frame.html`);
    const refused = "refused call refused: not from the application's page";
    assert.deepEqual(report, {
      own: 'undefined',
      parent: 'blocked SecurityError',
      handler: true,
      bare: refused,
      guessed: refused,
      object: refused,
      bytes: refused,
    });
    // The page itself still calls as before.
    assert.deepEqual(await app.invoke('greet', { name: 'Ana' }), {
      ok: true,
      value: 'Hola, Ana! Sos un reberendo pelotudo!',
    });
  });

  test('the main frame stays on the page whatever tries to move it', async () => {
    const attempts = [
      ['location', (to) => `location.href = ${JSON.stringify(to)}`],
      ['location.replace', (to) => `location.replace(${JSON.stringify(to)})`],
      [
        'form post',
        (to) => `const form = document.createElement('form');
        form.method = 'post'; form.action = ${JSON.stringify(to)};
        const field = document.createElement('input'); field.name = 'x'; field.value = 'y'; form.append(field);
        document.body.append(form); form.submit();`,
      ],
      [
        'meta refresh',
        (to) => `const meta = document.createElement('meta');
        meta.httpEquiv = 'refresh'; meta.content = '0;url=' + ${JSON.stringify(to)};
        document.head.append(meta);`,
      ],
      ['window.open', (to) => `window.open(${JSON.stringify(to)}, '_self')`],
      ['window.open new', (to) => `window.open(${JSON.stringify(to)})`],
      ['data address', () => "location.href = 'data:text/html,<p>elsewhere'"],
      ['file address', () => "location.href = 'file:///etc/hostname'"],
    ];
    for (const [how, script] of attempts) {
      // A mark on the live document: a reload (even of the page itself) would lose it.
      await app.driver.executeScript('window.__mark = 1');
      await app.driver.executeScript(script(`${origin}/away.html?by=${encodeURIComponent(how)}`));
      await sleep(1500);
      const state = await app.driver.executeScript(
        'return { href: location.href, mark: window.__mark, invoke: typeof (window.__corvane && window.__corvane.invoke) }',
      );
      assert.deepEqual(
        state,
        { href: 'corvane://app/index.html', mark: 1, invoke: 'function' },
        how,
      );
      assert.equal((await app.driver.getAllWindowHandles()).length, 1, how);
    }
    // A frame of another origin trying to move the top frame gets no further.
    const outcome = await frameReport(`${origin}/top.html`);
    assert.ok(['tried', 'blocked SecurityError'].includes(outcome), String(outcome));
    await sleep(1500);
    assert.equal(
      await app.driver.executeScript('return location.href + (window.__mark ? "+mark" : "")'),
      'corvane://app/index.html+mark',
    );
    assert.deepEqual(await app.invoke('temporizador', {}), {
      ok: true,
      value: 'El temporizador se ha iniciado',
    });
  });

  test('a page script cannot obtain the key', async () => {
    // Everything a script can hook is hooked; every text the hooks see is then
    // tried as a key. None may open the bridge.
    const outcome = await app.driver.executeAsyncScript(`const done = arguments[0];
      const seen = [];
      const stringify = JSON.stringify;
      let keeping = false;
      const keep = (value) => {
        if (keeping) return;
        keeping = true;
        try { seen.push(typeof value === 'string' ? value : stringify(value)); } catch {} finally { keeping = false; }
      };
      Object.defineProperty(Object.prototype, 'toJSON', {
        configurable: true, writable: true,
        value: function () { for (const k of Object.keys(this)) keep(this[k]); return this; },
      });
      JSON.stringify = function (...args) { keep(args[0]); return stringify.apply(this, args); };
      const then = Promise.prototype.then;
      Promise.prototype.then = function (...args) { keep(this); return then.apply(this, args); };
      const handler = window.webkit.messageHandlers.corvane;
      const post = handler.postMessage;
      try { handler.postMessage = function (m) { keep(m); return post.call(this, m); }; } catch {}
      const toString = String;
      window.String = function (v) { keep(v); return toString(v); };
      keep(window.__corvane.invoke.toString());
      keep(Object.getOwnPropertyNames(window.__corvane));

      const answers = {};
      answers.call = await window.__corvane.invoke('greet', { name: 'Ana' }).then((v) => v, (e) => 'refused ' + e);
      // Arguments that cannot be written as JSON reject; they never throw at the caller.
      for (const [name, args] of [['bigint', { n: 1n }], ['cycle', (() => { const a = {}; a.self = a; return a; })()]]) {
        try {
          answers[name] = await window.__corvane.invoke('greet', args).then(() => 'resolved', (e) => 'rejected ' + e.name);
        } catch (e) {
          answers[name] = 'threw ' + e.name;
        }
      }
      delete Object.prototype.toJSON;
      JSON.stringify = stringify;
      Promise.prototype.then = then;
      window.String = toString;

      const candidates = new Set(seen.join(' ').match(/[0-9a-f]{16,}/g) || []);
      answers.candidates = candidates.size > 0;
      answers.opened = [];
      for (const key of candidates) {
        const answer = await post.call(handler, stringify({ key, cmd: 'greet', args: { name: 'k' } })).then((v) => v, () => null);
        if (answer) answers.opened.push(key.length);
      }
      done(answers);`);
    assert.deepEqual(outcome, {
      call: 'Hola, Ana! Sos un reberendo pelotudo!',
      bigint: 'rejected TypeError',
      cycle: 'rejected TypeError',
      candidates: outcome.candidates,
      opened: [],
    });
  });

  test('malformed messages are refused and the process goes on', async () => {
    const answers = await app.driver.executeAsyncScript(`const done = arguments[0];
      const handler = window.webkit.messageHandlers.corvane;
      const messages = [undefined, null, 7, true, [], {}, '', '{', '[]', 'null', '{"bytes":"x"}', '{"key":{"a":1}}',
        '"' + 'x'.repeat(1 << 20) + '"', '['.repeat(100000), '\\u00ff\\ud800', { cmd: 'greet', args: { name: 1n } }];
      const out = [];
      for (const m of messages) {
        try {
          out.push(await handler.postMessage(m).then(() => 'answered', (e) => 'refused'));
        } catch (e) {
          out.push('threw ' + e.name);
        }
      }
      done(out);`);
    assert.ok(!answers.includes('answered'), JSON.stringify(answers));
    assert.deepEqual(await app.invoke('greet', { name: 'still here' }), {
      ok: true,
      value: 'Hola, still here! Sos un reberendo pelotudo!',
    });
  });
});

// The Spotify sign-in through the real application: the page calls
// login_spotify, the app opens the stand-in browser, which follows the fake
// accounts service's redirect back to 127.0.0.1:8888; the app then exchanges
// the code over HTTPS (a throwaway CA made here) and answers the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmod, readFile, writeFile } from 'node:fs/promises';
import https from 'node:https';
import http from 'node:http';
import path from 'node:path';
import { makeDirs, registerStandInBrowser, startApp } from './lib/app.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function makeCertificates(dir) {
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'ignore' });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '1',
    '-subj', '/CN=Corvane test CA');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  writeFileSyncText(path.join(dir, 'san.ext'), 'subjectAltName=IP:127.0.0.1\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'server.pem',
    '-days', '1', '-extfile', 'san.ext');
}

function writeFileSyncText(file, text) {
  execFileSync('sh', ['-c', 'cat > "$1"', 'sh', file], { input: text });
}

// A GET that does not follow redirects; gives status, headers and body.
function get(url, options = {}) {
  const client = url.startsWith('https:') ? https : http;
  return new Promise((resolve, reject) => {
    const request = client.get(url, options, (response) => {
      let body = '';
      response.on('data', (d) => { body += d; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
      response.on('error', reject);
    });
    request.on('error', reject);
  });
}

describe('Spotify sign-in through the application', () => {
  let app;
  let server;
  let ca;
  let opened;
  let tokenAnswer;
  const tokenRequests = [];

  before(async () => {
    const dirs = await makeDirs();
    makeCertificates(dirs.root);
    ca = await readFile(path.join(dirs.root, 'ca.pem'));
    server = https.createServer({
      key: await readFile(path.join(dirs.root, 'server.key')),
      cert: await readFile(path.join(dirs.root, 'server.pem')),
    }, (request, response) => {
      const url = new URL(request.url, 'https://127.0.0.1');
      if (url.pathname === '/authorize') {
        const redirect = `http://127.0.0.1:8888/callback?code=the+code%2F1&state=${url.searchParams.get('state')}`;
        response.writeHead(302, { Location: redirect }).end();
        return;
      }
      let body = '';
      request.on('data', (d) => { body += d; });
      request.on('end', () => {
        tokenRequests.push({ path: url.pathname, headers: request.headers, body });
        response.writeHead(tokenAnswer.status, { 'Content-Type': 'application/json' }).end(tokenAnswer.body);
      });
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));

    opened = path.join(dirs.root, 'opened.txt');
    const browser = path.join(dirs.root, 'browser.sh');
    await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    await chmod(browser, 0o755);
    await registerStandInBrowser(dirs, browser);
    app = await startApp({
      dirs,
      env: {
        CORVANE_SPOTIFY_ACCOUNTS_URL: `https://127.0.0.1:${server.address().port}`,
        SSL_CERT_FILE: path.join(dirs.root, 'ca.pem'),
      },
    });
  });

  after(async () => {
    await app?.stop();
    server?.close();
  });

  // Plays the user's browser: waits for the app to open a URL, follows the
  // accounts service's redirect to the loopback listener, gives what it answered.
  async function browse(seen) {
    let lines = [];
    for (let i = 0; i < 100 && lines.length <= seen; i++) {
      lines = (await readFile(opened, 'utf8').catch(() => '')).split('\n').filter(Boolean);
      await sleep(100);
    }
    const authorize = await get(lines[seen], { ca });
    assert.equal(authorize.status, 302);
    // The listener binds right after the browser is asked to open; give it a moment.
    for (let i = 0; ; i++) {
      try {
        return { url: lines[seen], answer: await get(authorize.headers.location) };
      } catch (error) {
        if (i > 50) throw error;
        await sleep(100);
      }
    }
  }

  const login = () => app.invoke('login_spotify', { clientId: '0123456789abcdef0123456789abcdef' });

  test('a sign-in answers the token result while other commands go on', async () => {
    tokenAnswer = {
      status: 200,
      body: JSON.stringify({ access_token: 'tok-ü', token_type: 'Bearer', expires_in: 3600, scope: 'streaming user-read-email', extra: 1 }),
    };
    const pending = login();
    // The page is not blocked while the sign-in waits for the browser.
    assert.deepEqual(await app.invoke('temporizador', {}), { ok: true, value: 'El temporizador se ha iniciado' });
    const { url, answer } = await browse(0);
    const result = await pending;

    assert.deepEqual(result, {
      ok: true,
      value: '{"access_token":"tok-ü","token_type":"bearer","expires_in":3600,"scope":"streaming user-read-email"}',
    });
    assert.equal(answer.status, 200);
    assert.equal(answer.body, 'Login successful! You can close this window.');

    const authorize = new URL(url);
    assert.deepEqual([...authorize.searchParams.keys()],
      ['response_type', 'client_id', 'state', 'code_challenge', 'code_challenge_method', 'redirect_uri', 'scope']);
    const form = new URLSearchParams(tokenRequests.at(-1).body);
    assert.equal(form.get('code'), 'the code/1');
    assert.equal(form.get('redirect_uri'), 'http://127.0.0.1:8888/callback');
    assert.equal(tokenRequests.at(-1).path, '/api/token');
  });

  test('a refused token request gives its text and frees the port', async () => {
    tokenAnswer = { status: 400, body: JSON.stringify({ error: 'invalid_grant' }) };
    const pending = login();
    const { answer } = await browse(1).catch((error) => ({ answer: { error } }));
    assert.deepEqual(await pending, { ok: false, error: 'Server returned error response' });
    assert.ok(answer.error, 'the browser got no answer');
    // Port 8888 is free again: a plain listener can take it.
    await new Promise((resolve, reject) => {
      const probe = http.createServer().once('error', reject).listen(8888, '127.0.0.1', () => probe.close(resolve));
    });
  });
});

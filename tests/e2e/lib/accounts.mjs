// Stand-ins for the sign-in's outside parties: an HTTPS accounts service on
// loopback (certificate from a throwaway CA made here with openssl) and the
// user's browser (a script registered as the default http/https handler that
// records the URLs the app asks it to open).
import { chmod, readFile, writeFile } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import { registerStandInBrowser } from './app.mjs';
import { makeCertificates } from './certificates.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A GET that does not follow redirects; gives status, headers and body.
export function get(url, options = {}) {
  const client = url.startsWith('https:') ? https : http;
  return new Promise((resolve, reject) => {
    const request = client.get(url, options, (response) => {
      let body = '';
      response.on('data', (d) => {
        body += d;
      });
      response.on('end', () =>
        resolve({ status: response.statusCode, headers: response.headers, body }),
      );
      response.on('error', reject);
    });
    request.on('error', reject);
  });
}

// The accounts service: /authorize redirects to the loopback callback with
// `code` (settable) and the request's state; /api/token gives `tokenAnswer`
// ({status, body}, or 'hang' to hold the request unanswered).
export async function startAccounts(dirs) {
  makeCertificates(dirs.root);
  const accounts = {
    caFile: path.join(dirs.root, 'ca.pem'),
    ca: await readFile(path.join(dirs.root, 'ca.pem')),
    code: 'the+code%2F1',
    tokenAnswer: { status: 200, body: '{"access_token":"A","token_type":"Bearer"}' },
    tokenRequests: [],
    held: [],
  };
  const server = https.createServer(
    {
      key: await readFile(path.join(dirs.root, 'server.key')),
      cert: await readFile(path.join(dirs.root, 'server.pem')),
    },
    (request, response) => {
      const url = new URL(request.url, 'https://127.0.0.1');
      if (url.pathname === '/authorize') {
        const redirect = `http://127.0.0.1:8888/callback?code=${accounts.code}&state=${url.searchParams.get('state')}`;
        response.writeHead(302, { Location: redirect }).end();
        return;
      }
      let body = '';
      request.on('data', (d) => {
        body += d;
      });
      request.on('end', () => {
        accounts.tokenRequests.push({ path: url.pathname, headers: request.headers, body });
        if (accounts.tokenAnswer === 'hang') {
          accounts.held.push(response);
          return;
        }
        response
          .writeHead(accounts.tokenAnswer.status, { 'Content-Type': 'application/json' })
          .end(accounts.tokenAnswer.body);
      });
    },
  );
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  accounts.url = `https://127.0.0.1:${server.address().port}`;
  accounts.env = { CORVANE_SPOTIFY_ACCOUNTS_URL: accounts.url, SSL_CERT_FILE: accounts.caFile };
  accounts.close = () => {
    for (const response of accounts.held) response.destroy();
    server.closeAllConnections?.();
    server.close();
  };
  return accounts;
}

// Registers the stand-in browser; `browser.opened()` lists the URLs the app
// asked it to open so far.
export async function installBrowser(dirs) {
  const file = path.join(dirs.root, 'opened.txt');
  const script = path.join(dirs.root, 'browser.sh');
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${file}'\n`);
  await chmod(script, 0o755);
  await registerStandInBrowser(dirs, script);
  const browser = {
    opened: async () => (await readFile(file, 'utf8').catch(() => '')).split('\n').filter(Boolean),
    // Waits until the app has opened its `index`-th URL and gives it.
    waitForOpened: async (index) => {
      for (let i = 0; i < 200; i++) {
        const lines = await browser.opened();
        if (lines.length > index) return lines[index];
        await sleep(50);
      }
      throw new Error(`the app opened no URL number ${index + 1}`);
    },
  };
  return browser;
}

// Whether something listens on 127.0.0.1:<port>.
export function listening(port = 8888) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

export async function waitUntilListening(port = 8888) {
  for (let i = 0; i < 200; i++) {
    if (await listening(port)) return;
    await sleep(50);
  }
  throw new Error(`nothing listens on ${port}`);
}

// Takes port 8888 with a plain listener and gives it back; fails while the
// port is held.
export function takePort(port = 8888) {
  return new Promise((resolve, reject) => {
    const probe = net
      .createServer()
      .once('error', reject)
      .listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}

// Follows the authorization URL like the user's browser: the accounts
// service's redirect, then the request to the loopback listener.
export async function followRedirect(accounts, authorizationUrl) {
  const authorize = await get(authorizationUrl, { ca: accounts.ca });
  if (authorize.status !== 302) throw new Error(`authorize answered ${authorize.status}`);
  await waitUntilListening();
  return get(authorize.headers.location);
}

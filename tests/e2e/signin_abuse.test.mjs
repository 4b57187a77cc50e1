// The sign-in through the real application when things go wrong around it:
// stray connections before the redirect, a cancel from the page, two
// sign-ins at once, the port held by another program, the window closed
// while a sign-in waits; and what the app writes to its outputs meanwhile.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, makeDirs, startApp } from './lib/app.mjs';
import {
  followRedirect,
  get,
  installBrowser,
  listening,
  sleep,
  startAccounts,
  takePort,
  waitUntilListening,
} from './lib/accounts.mjs';
import { privateBusArgs } from './lib/desktop_session.mjs';

const clientId = '0123456789abcdef0123456789abcdef';
const inUse = 'Address already in use (os error 98)';

// A wrapper around the executable that keeps everything the app writes and
// its exit status in files of `dir`. With `detached`, the app and the status
// record run in a subshell of their own, so that they outlive the wrapper
// (the driver kills the process it started once the window has closed).
async function recordingWrapper(dir, { detached = false } = {}) {
  const script = path.join(dir, 'corvane-recorded.sh');
  const q = (text) => `'${text.replaceAll("'", "'\\''")}'`;
  const file = (name) => q(path.join(dir, name));
  const outputs = `>>${file('stdout.log')} 2>>${file('stderr.log')}`;
  const body = detached
    ? `(${q(binary())} "$@" ${outputs} & echo $! > ${file('pid')}; wait $!; echo $? > ${file('status')}) &\nwait`
    : `exec ${q(binary())} "$@" ${outputs}`;
  await writeFile(script, ['#!/bin/sh', body, ''].join('\n'));
  await chmod(script, 0o755);
  return {
    executable: script,
    stdout: () => readFile(path.join(dir, 'stdout.log'), 'utf8').catch(() => ''),
    stderr: () => readFile(path.join(dir, 'stderr.log'), 'utf8').catch(() => ''),
    // The exit status once the detached app has ended, or null.
    status: () =>
      readFile(path.join(dir, 'status'), 'utf8').then(
        (s) => s.trim(),
        () => null,
      ),
    // Ends a detached app that is still running.
    kill: async () => {
      const pid = Number(await readFile(path.join(dir, 'pid'), 'utf8').catch(() => ''));
      if (
        pid > 0 &&
        (await readFile(path.join(dir, 'status'), 'utf8').catch(() => null)) === null
      ) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          /* already gone */
        }
      }
    },
  };
}

// Waits until `condition()` holds, for at most ten seconds.
async function waitFor(condition, what) {
  for (let i = 0; i < 200; i++) {
    if (await condition()) return;
    await sleep(50);
  }
  throw new Error(`gave up waiting: ${what}`);
}

// Opens a connection and keeps it, sending nothing; `ended` settles when
// the other side closes it.
function idleConnection() {
  const socket = net.connect(8888, '127.0.0.1');
  socket.on('error', () => {});
  socket.ended = new Promise((resolve) => socket.once('close', resolve));
  return new Promise((resolve) => socket.once('connect', () => resolve(socket)));
}

describe('sign-in under abuse', () => {
  let dirs;
  let accounts;
  let browser;
  let recorded;
  let app;
  let opened = 0;

  before(async () => {
    dirs = await makeDirs();
    accounts = await startAccounts(dirs);
    browser = await installBrowser(dirs);
    recorded = await recordingWrapper(dirs.root);
    app = await startApp({ dirs, env: accounts.env, executable: recorded.executable });
  });

  after(async () => {
    await app?.stop();
    accounts?.close();
  });

  const login = () => app.invoke('login_spotify', { clientId });
  // Starts a sign-in and waits until its listener is up; gives the pending
  // answer and the authorization URL the browser was asked to open.
  async function startSignIn() {
    const pending = login();
    const url = await browser.waitForOpened(opened++);
    await waitUntilListening();
    return { pending, url };
  }

  test('an idle, a reset and a favicon connection before the redirect do not spoil the sign-in', async () => {
    accounts.tokenAnswer = { status: 200, body: '{"access_token":"A1","token_type":"Bearer"}' };
    const { pending, url } = await startSignIn();

    const idle = await idleConnection();
    const reset = await idleConnection();
    reset.resetAndDestroy();
    const favicon = await get('http://127.0.0.1:8888/favicon.ico');
    assert.equal(favicon.status, 404);

    const answer = await followRedirect(accounts, url);
    assert.equal(answer.status, 200);
    assert.equal(answer.body, 'Login successful! You can close this window.');
    assert.deepEqual(await pending, {
      ok: true,
      value: '{"access_token":"A1","token_type":"bearer"}',
    });
    await idle.ended; // closed by the app when the attempt ended
    assert.equal(await listening(), false);
  });

  test('a cancel ends a sign-in waiting for the redirect or for the token, and frees the port', async () => {
    // Waiting for the browser's redirect.
    {
      const { pending } = await startSignIn();
      assert.deepEqual(await app.invoke('cancel_login_spotify', {}), { ok: true, value: null });
      assert.deepEqual(await pending, { ok: false, error: 'Sign-in cancelled' });
      assert.equal(await takePort(), true);
    }
    // Waiting for the accounts service, which holds the token request.
    {
      accounts.tokenAnswer = 'hang';
      const before = accounts.tokenRequests.length;
      const { pending, url } = await startSignIn();
      const redirect = followRedirect(accounts, url).then(
        () => 'answered',
        () => 'closed unanswered',
      );
      await waitFor(() => accounts.tokenRequests.length > before, 'the token request');
      assert.deepEqual(await app.invoke('cancel_login_spotify', {}), { ok: true, value: null });
      assert.deepEqual(await pending, { ok: false, error: 'Sign-in cancelled' });
      assert.equal(await redirect, 'closed unanswered');
      assert.equal(await takePort(), true);
    }
    // With nothing waiting, a cancel is harmless, and the app answers as before.
    assert.deepEqual(await app.invoke('cancel_login_spotify', {}), { ok: true, value: null });
    assert.deepEqual(await app.invoke('temporizador', {}), {
      ok: true,
      value: 'El temporizador se ha iniciado',
    });
  });

  test('two sign-ins at once: the second fails at its bind, the first still signs in', async () => {
    accounts.tokenAnswer = { status: 200, body: '{"access_token":"first","token_type":"Bearer"}' };
    const first = await startSignIn();
    assert.deepEqual(await login(), { ok: false, error: inUse });
    await browser.waitForOpened(opened++); // the second one's browser page was opened all the same
    const answer = await followRedirect(accounts, first.url);
    assert.equal(answer.status, 200);
    assert.deepEqual(await first.pending, {
      ok: true,
      value: '{"access_token":"first","token_type":"bearer"}',
    });
    assert.equal(await takePort(), true);
  });

  test('with the port held by another program the sign-in answers the address-in-use text', async () => {
    const other = net.createServer();
    await new Promise((r) => other.listen(8888, '127.0.0.1', r));
    try {
      assert.deepEqual(await login(), { ok: false, error: inUse });
      await browser.waitForOpened(opened++); // the browser page opens before the bind fails
    } finally {
      await new Promise((r) => other.close(r));
    }
    assert.deepEqual(await app.invoke('temporizador', {}), {
      ok: true,
      value: 'El temporizador se ha iniciado',
    });
  });

  test('output: one start-up line and nothing secret during a whole sign-in', async () => {
    const secrets = {
      access: 'AT-secret-4f1c',
      refresh: 'RT-secret-9a2e',
      code: 'code-secret-77b3',
    };
    accounts.code = secrets.code;
    accounts.tokenAnswer = {
      status: 200,
      body: JSON.stringify({
        access_token: secrets.access,
        token_type: 'Bearer',
        expires_in: 3600,
        refresh_token: secrets.refresh,
        scope: 'streaming',
      }),
    };
    const before = accounts.tokenRequests.length;
    const { pending, url } = await startSignIn();
    assert.equal((await followRedirect(accounts, url)).status, 200);
    const result = await pending;
    assert.equal(result.ok, true);
    assert.equal(JSON.parse(result.value).access_token, secrets.access);
    const form = new URLSearchParams(accounts.tokenRequests[before].body);
    const verifier = form.get('code_verifier');
    const state = new URL(url).searchParams.get('state');
    assert.equal(verifier.length, 43);

    const stdout = await recorded.stdout();
    const stderr = await recorded.stderr();
    assert.match(stdout, /^Corvane \d+\.\d+\.\d+ is starting\n$/);
    for (const secret of [secrets.access, secrets.refresh, secrets.code, verifier, state]) {
      assert.ok(
        !stdout.includes(secret) && !stderr.includes(secret),
        'a secret reached the output',
      );
    }
  });
});

// Closing the window while a sign-in waits: the attempt ends, the port is
// freed and the process exits normally, also while the token request (TLS)
// is under way on the sign-in's worker.
describe('window closed while a sign-in waits', () => {
  for (const where of ['for the redirect', 'for the token']) {
    test(`waiting ${where}`, async () => {
      const dirs = await makeDirs();
      const accounts = await startAccounts(dirs);
      const browser = await installBrowser(dirs);
      const recorded = await recordingWrapper(dirs.root, { detached: true });
      const app = await startApp({ dirs, env: accounts.env, executable: recorded.executable });
      try {
        accounts.tokenAnswer = 'hang';
        app.invoke('login_spotify', { clientId }).catch(() => {});
        const url = await browser.waitForOpened(0);
        await waitUntilListening();
        if (where === 'for the token') {
          followRedirect(accounts, url).catch(() => {});
          await waitFor(() => accounts.tokenRequests.length > 0, 'the token request');
        }
        await app.driver.close(); // the window's close, as the user's click does

        let status = null;
        for (let i = 0; i < 200 && status === null; i++) {
          await sleep(50);
          status = await recorded.status();
        }
        assert.equal(
          status,
          '0',
          `the app ended with ${status}; its errors:\n${await recorded.stderr()}`,
        );
        assert.equal(await takePort(), true);
      } finally {
        await app.stop();
        await recorded.kill();
        accounts.close();
      }
    });
  }
});

// A private session bus whose Secret Service takes every call and never
// answers (tests/e2e/lib/stand_in_secrets.py), as a keyring whose unlock
// prompt nobody answers.
async function startSilentKeyring() {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const started = (child, pattern) =>
    new Promise((resolve, reject) => {
      let output = '';
      child.stdout.on('data', (d) => {
        output += d;
        const match = output.match(pattern);
        if (match) resolve(match);
      });
      child.once('exit', (code) =>
        reject(new Error(`ended (${code}) before it was ready: ${output}`)),
      );
    });
  const bus = spawn('dbus-daemon', [...(await privateBusArgs()), '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const [, address] = await started(bus, /^(unix:\S+)\n/m);
  const keyring = spawn(
    '/usr/bin/python3',
    [path.join(here, 'lib/stand_in_secrets.py'), '--mode', 'silent'],
    {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['ignore', 'pipe', 'ignore'],
    },
  );
  await started(keyring, /ready/);
  return {
    address,
    stop: () => {
      keyring.kill('SIGKILL');
      bus.kill('SIGKILL');
    },
  };
}

// Closing the window while a refresh or a keyring call is still out: the
// process is gone soon after (the bound here is generous; the figure is
// printed), so that a relaunch never hands over to a dying process.
describe('window closed while the kept sign-in is busy', () => {
  for (const busy of [
    'a refresh the accounts service never answers',
    'a keyring call that never answers',
  ]) {
    test(`during ${busy}`, async (t) => {
      const dirs = await makeDirs();
      const accounts = await startAccounts(dirs);
      const keyring = busy.includes('keyring') ? await startSilentKeyring() : null;
      const recorded = await recordingWrapper(dirs.root, { detached: true });
      // Without a keyring the sign-in is kept in the data folder's file.
      const kept = path.join(dirs.data, 'com.corvane.app');
      await mkdir(kept, { recursive: true });
      await writeFile(
        path.join(kept, 'spotify-sign-in.json'),
        JSON.stringify({ [clientId]: 'R1' }),
        {
          mode: 0o600,
        },
      );
      const env = {
        ...accounts.env,
        DBUS_SESSION_BUS_ADDRESS: keyring?.address ?? 'unix:path=/nonexistent/corvane-test-bus',
      };
      const app = await startApp({ dirs, env, executable: recorded.executable });
      try {
        accounts.tokenAnswer = 'hang';
        app.invoke('refresh_spotify', { clientId }).catch(() => {});
        if (keyring) {
          app.invoke('forget_spotify', {}).catch(() => {});
          await sleep(500); // both calls reach the silent keyring
        } else {
          await waitFor(() => accounts.tokenRequests.length > 0, 'the refresh request');
        }
        await app.driver.close(); // the window's close, as the user's click does
        const closed = Date.now();

        let status = null;
        while (status === null && Date.now() - closed < 10_000) {
          await sleep(25);
          status = await recorded.status();
        }
        const gone = Date.now() - closed;
        t.diagnostic(`process gone ${gone} ms after the window closed (${busy})`);
        assert.equal(
          status,
          '0',
          `the app ended with ${status}; its errors:\n${await recorded.stderr()}`,
        );
      } finally {
        await app.stop();
        await recorded.kill();
        accounts.close();
        keyring?.stop();
      }
    });
  }
});

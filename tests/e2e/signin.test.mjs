// The Spotify sign-in through the real application: the page calls
// login_spotify, the app opens the stand-in browser, which follows the fake
// accounts service's redirect back to 127.0.0.1:8888; the app then exchanges
// the code over HTTPS (a throwaway CA made here) and answers the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { makeDirs, startApp } from './lib/app.mjs';
import { get, installBrowser, sleep, startAccounts, takePort } from './lib/accounts.mjs';

describe('Spotify sign-in through the application', () => {
  let app;
  let accounts;
  let browser;

  before(async () => {
    const dirs = await makeDirs();
    accounts = await startAccounts(dirs);
    browser = await installBrowser(dirs);
    app = await startApp({ dirs, env: accounts.env });
  });

  after(async () => {
    await app?.stop();
    accounts?.close();
  });

  // Plays the user's browser: waits for the app to open a URL, follows the
  // accounts service's redirect to the loopback listener, gives what it answered.
  async function browse(seen) {
    const url = await browser.waitForOpened(seen);
    const authorize = await get(url, { ca: accounts.ca });
    assert.equal(authorize.status, 302);
    // The listener binds right after the browser is asked to open; give it a moment.
    for (let i = 0; ; i++) {
      try {
        return { url, answer: await get(authorize.headers.location) };
      } catch (error) {
        if (i > 50) throw error;
        await sleep(100);
      }
    }
  }

  const login = () => app.invoke('login_spotify', { clientId: '0123456789abcdef0123456789abcdef' });

  test('a sign-in answers the token result while other commands go on', async () => {
    accounts.tokenAnswer = {
      status: 200,
      body: JSON.stringify({
        access_token: 'tok-ü',
        token_type: 'Bearer',
        expires_in: 3600,
        scope: 'streaming user-read-email',
        extra: 1,
      }),
    };
    const pending = login();
    // The page is not blocked while the sign-in waits for the browser.
    assert.deepEqual(await app.invoke('temporizador', {}), {
      ok: true,
      value: 'El temporizador se ha iniciado',
    });
    const { url, answer } = await browse(0);
    const result = await pending;

    assert.deepEqual(result, {
      ok: true,
      value:
        '{"access_token":"tok-ü","token_type":"bearer","expires_in":3600,"scope":"streaming user-read-email"}',
    });
    assert.equal(answer.status, 200);
    assert.equal(answer.body, 'Login successful! You can close this window.');

    const authorize = new URL(url);
    assert.deepEqual(
      [...authorize.searchParams.keys()],
      [
        'response_type',
        'client_id',
        'state',
        'code_challenge',
        'code_challenge_method',
        'redirect_uri',
        'scope',
      ],
    );
    const form = new URLSearchParams(accounts.tokenRequests.at(-1).body);
    assert.equal(form.get('code'), 'the code/1');
    assert.equal(form.get('redirect_uri'), 'http://127.0.0.1:8888/callback');
    assert.equal(accounts.tokenRequests.at(-1).path, '/api/token');
  });

  test('a refused token request gives its text and frees the port', async () => {
    accounts.tokenAnswer = { status: 400, body: JSON.stringify({ error: 'invalid_grant' }) };
    const pending = login();
    const { answer } = await browse(1).catch((error) => ({ answer: { error } }));
    assert.deepEqual(await pending, { ok: false, error: 'Server returned error response' });
    assert.ok(answer.error, 'the browser got no answer');
    // Port 8888 is free again: a plain listener can take it.
    assert.equal(await takePort(), true);
  });
});

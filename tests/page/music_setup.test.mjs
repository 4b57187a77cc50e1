// The Spotify set-up: the client id as typed, the refusals that lead back to
// the set-up dialog, and the dialog's model wired into the music panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createMusicPanel } from '../../page/src/music/panel.js';
import { classify } from '../../page/src/music/refusals.js';
import { clientIdDraftProblem } from '../../page/src/music/setup/clientId.js';
import {
  WAITED_LONG_MS,
  problemOfLoginError,
  problemOfRefusal,
} from '../../page/src/music/setup/problems.js';
import { COPIED } from '../../page/src/music/setup/setup.js';
import { TOKEN_KEY } from '../../page/src/music/tokenRecord.js';
import { deferred, fakeEnv, flush, refusal } from './music_fakes.mjs';

const ID = '0123456789abcdef0123456789abcdef';
const OTHER = 'fedcba9876543210fedcba9876543210';
const TOKEN_RESULT = JSON.stringify({ access_token: 'A1', token_type: 'Bearer', expires_in: 3600 });

test('the client id as typed: 32 hexadecimal characters, either case, blanks around ignored', () => {
  const cases = [
    [ID, false, null],
    [ID.toUpperCase(), false, null],
    [`  ${ID}\n`, false, null],
    ['', false, null],
    ['', true, /Pegue el client id/],
    [ID.slice(0, 30), false, /Faltan 2 caracteres/],
    [`${ID}ab`, false, /Sobran 2 caracteres/],
    [`${ID}a`, false, /Sobra 1 carácter/],
    [`${ID.slice(0, 31)}g`, false, /«g» no puede estar/],
    ['0123 4567', false, /« » no puede estar/],
  ];
  for (const [text, submitting, expected] of cases) {
    const problem = clientIdDraftProblem(text, { submitting });
    if (expected === null) assert.equal(problem, null, JSON.stringify(text));
    else assert.match(problem, expected, JSON.stringify(text));
  }
});

test("Spotify's refusals that mean the set-up is wrong, and only those, lead to the dialog", () => {
  // Web API answers as Spotify gives them: status, body.
  const apiCases = [
    [403, 'User not registered in the Developer Dashboard', 'unregistered'],
    [
      403,
      refusal(
        403,
        'Check settings on developer.spotify.com/dashboard, the user may not be registered.',
      ).body,
      'unregistered',
    ],
    [
      403,
      refusal(403, 'Player command failed: Premium required', 'PREMIUM_REQUIRED').body,
      'premium',
    ],
    [
      403,
      refusal(403, 'Active premium subscription required for the owner of the app').body,
      'premium',
    ],
    [403, refusal(403, 'Player command failed: Restriction violated', 'UNKNOWN').body, null],
    [
      404,
      refusal(404, 'Player command failed: No active device found', 'NO_ACTIVE_DEVICE').body,
      null,
    ],
    [401, refusal(401, 'The access token expired').body, null],
    [429, '', null],
  ];
  for (const [status, body, expected] of apiCases)
    assert.equal(problemOfRefusal(classify(status, body)), expected, JSON.stringify(body));

  // The native side's sign-in errors: the token endpoint's refusal
  // (invalid_client, 400) comes as one text.
  const loginCases = [
    ['Server returned error response', 'accountsRefused'],
    ['No code found', null],
    ['State mismatch', null],
    ['Sign-in cancelled', null],
    ['Address already in use (os error 98)', null],
  ];
  for (const [text, expected] of loginCases)
    assert.equal(problemOfLoginError(text), expected, text);
});

// The panel with a native side that keeps the client id as the real one does.
// `answers.login_spotify` is a function of the call's args (a promise).
function start({ app = { clientId: '', from: null }, login, settings = {} } = {}) {
  const env = fakeEnv({
    settings: { spotifyClientId: app.clientId, spotifyApp: app, ...settings },
  });
  const calls = [];
  const said = [];
  const copied = [];
  let kept = app.from === 'settings' ? app.clientId : '';
  env.say = (text) => said.push(text);
  env.copyText = async (text) => copied.push(text);
  env.invoke = async (command, args) => {
    calls.push([command, args]);
    if (command === 'set_spotify_app') {
      kept = args.clientId;
      return { clientId: kept, from: 'settings' };
    }
    if (command === 'forget_spotify_app') {
      kept = '';
      return { clientId: '', from: null };
    }
    if (command === 'login_spotify') return login ? login(args) : TOKEN_RESULT;
    if (command === 'refresh_spotify') throw new Error('No kept sign-in');
    return null;
  };
  const root = { settings: false };
  const panel = createMusicPanel({
    env,
    setSettings: (s) => {
      root.settings = typeof s === 'function' ? s(root.settings) : s;
    },
  });
  panel.restoreToken();
  const named = (name) => calls.filter(([command]) => command === name).map(([, args]) => args);
  return { env, panel, setup: panel.setup, calls, named, said, copied };
}

test('without a client id the sign-in opens the dialog; a typed id is kept in lower case, then signs in', async () => {
  const { env, panel, setup, named } = start();
  await panel.handleSpotifyLogin();
  assert.equal(setup.open, true);
  assert.equal(setup.problem, 'missing');
  assert.deepEqual(env.alerts, [], 'the dialog says it, no box');
  assert.deepEqual(named('login_spotify'), []);

  // A refused id is said under the field and sent nowhere.
  setup.input('0123');
  assert.match(setup.draftProblem, /Faltan 28/);
  await setup.save();
  assert.deepEqual(named('set_spotify_app'), []);

  setup.input(ID.toUpperCase());
  assert.equal(setup.draftProblem, null);
  await setup.save();
  await flush();
  assert.deepEqual(named('set_spotify_app'), [{ clientId: ID }]);
  assert.deepEqual(named('login_spotify'), [{ clientId: ID }]);
  assert.equal(panel.session.token, 'A1');
  assert.equal(setup.open, false, 'signed in: the set-up is done');
  assert.equal(setup.from, 'settings');
});

test('an id from the environment is shown, not changed: the dialog only signs in', async () => {
  const { setup, named, panel } = start({ app: { clientId: ID, from: 'environment' } });
  setup.show();
  assert.equal(setup.changeable, false);
  await setup.save();
  await flush();
  assert.deepEqual(named('set_spotify_app'), []);
  assert.deepEqual(named('login_spotify'), [{ clientId: ID }]);
  assert.equal(panel.session.token, 'A1');

  // An invalid one from outside is a set-up problem too, named as such.
  const bad = start({ app: { clientId: 'nope', from: 'environment' } });
  await bad.panel.handleSpotifyLogin();
  assert.equal(bad.setup.problem, 'badId');
  assert.deepEqual(bad.named('login_spotify'), []);
});

test('another application signs the old one out before signing in with the new id', async () => {
  const { env, panel, setup, named } = start({ app: { clientId: ID, from: 'settings' } });
  await panel.handleSpotifyLogin();
  await flush();
  assert.equal(panel.session.token, 'A1');
  assert.ok(env.storage.getItem(TOKEN_KEY));

  const tokens = [];
  panel.session.subscribe(() => tokens.push(panel.session.token));
  setup.show();
  assert.equal(setup.draft, ID, 'the kept id is in the field');
  setup.input(OTHER);
  await setup.save();
  await flush();
  assert.ok(tokens.includes(null), 'signed out in between');
  assert.deepEqual(named('login_spotify'), [{ clientId: ID }, { clientId: OTHER }]);
  assert.equal(panel.session.clientId, OTHER);

  // Forgetting the application signs out and leaves no id to sign in with.
  setup.show();
  await setup.forget();
  assert.equal(panel.session.token, null);
  assert.equal(env.storage.getItem(TOKEN_KEY), null);
  assert.equal(setup.from, null);
  await panel.handleSpotifyLogin();
  assert.equal(setup.problem, 'missing');
});

test('a refusal of the set-up brings the dialog back with what to fix, instead of a box', async () => {
  const { env, panel, setup } = start({
    app: { clientId: ID, from: 'settings' },
    login: async () => {
      throw new Error('Server returned error response');
    },
  });
  await panel.handleSpotifyLogin();
  assert.equal(setup.open, true);
  assert.equal(setup.problem, 'accountsRefused');
  assert.equal(
    setup.detail,
    'Login Failed: Server returned error response',
    'the error itself too',
  );
  assert.deepEqual(env.alerts, []);

  // Other failures stay the session's own message, and the dialog stays shut.
  const other = start({
    app: { clientId: ID, from: 'settings' },
    login: async () => {
      throw new Error('State mismatch');
    },
  });
  await other.panel.handleSpotifyLogin();
  assert.equal(other.setup.open, false);
  assert.match(other.env.alerts[0], /^Login Failed: State mismatch/);
});

test('a Web API refusal of an unregistered account opens the dialog once, beside its note', async () => {
  const env0 = start({ app: { clientId: ID, from: 'settings' } });
  const { env, panel, setup } = env0;
  env.api.routes['GET /v1/me/player'] = refusal(
    403,
    'User not registered in the Developer Dashboard',
  );
  await panel.handleSpotifyLogin();
  await env.clock.advance(3_500);
  assert.equal(setup.open, true);
  assert.equal(setup.problem, 'unregistered');
  setup.close();
  await env.clock.advance(9_000);
  assert.equal(setup.open, false, 'the poll does not reopen it every time');
  assert.equal(env.told().filter((text) => /User Management/.test(text)).length, 1);
});

test('while a routine runs, the refusal stays a note: no dialog covers the timer', async () => {
  const { env, panel, setup } = start({ app: { clientId: ID, from: 'settings' } });
  env.api.routes['GET /v1/me/player'] = refusal(
    403,
    'User not registered in the Developer Dashboard',
  );
  env.notes.setRunning(true);
  await panel.handleSpotifyLogin();
  await env.clock.advance(3_500);
  assert.equal(setup.open, false);
  assert.equal(env.told().filter((text) => /User Management/.test(text)).length, 1);
});

test('a sign-in that waits long shows the hints for what the browser may say; its end clears them', async () => {
  const answer = deferred();
  const { env, panel, setup } = start({
    app: { clientId: ID, from: 'settings' },
    login: () => answer.promise,
  });
  const signingIn = panel.handleSpotifyLogin();
  await env.clock.advance(WAITED_LONG_MS - 1000);
  assert.equal(setup.open, false);
  await env.clock.advance(1000);
  assert.equal(setup.open, true);
  assert.equal(setup.problem, 'waitedLong');
  answer.resolve(TOKEN_RESULT);
  await signingIn;
  await flush();
  assert.equal(setup.waitedLong, false);
  assert.equal(setup.open, false);
});

test('copying the redirect address says "Copiado" through the live region', async () => {
  const { setup, copied, said } = start();
  setup.show();
  await setup.copyRedirect();
  assert.deepEqual(copied, ['http://127.0.0.1:8888/callback']);
  assert.deepEqual(said, [COPIED]);
  assert.equal(setup.copied, true);
});

test('a damaged settings file that was set aside is told once, in a note', () => {
  const { env } = start({
    app: { clientId: '', from: null, setAside: '/c/settings.json.damaged-20270101-101010' },
  });
  assert.equal(env.told().length, 1);
  assert.match(env.told()[0], /settings\.json\.damaged-20270101-101010/);
});

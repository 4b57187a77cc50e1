// The music panel as a whole, with a fake clock, a scripted Web API, fake
// storage and a fake SDK: polling, the progress tick, controls through the
// Web API, the device rules, refusals, the playlist browser and the player.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ALERT_BAD_API_URL,
  ALERT_PLAY_FAILED,
  TRACKS_FORBIDDEN,
  createMusicPanel,
} from '../../page/src/music/panel.js';
import { MESSAGES } from '../../page/src/music/refusals.js';
import { DEVICE_KEY } from '../../page/src/music/devices.js';
import { MAX_PAGES } from '../../page/src/music/playlists.js';
import { NO_DEVICE, deferred, fakeEnv, flush, loadFakeSdk, refusal } from './music_fakes.mjs';

const TOKEN = 'tok-secret-1';
const item = (id, extra = {}) => ({
  id,
  name: `Track ${id}`,
  uri: `spotify:track:${id}`,
  duration_ms: 200_000,
  artists: [{ name: 'X' }],
  album: { images: [] },
  ...extra,
});
const playing = (extra = {}) => ({
  status: 200,
  body: {
    item: item('t1'),
    is_playing: true,
    progress_ms: 1_000,
    device: { id: 'phone', volume_percent: 40 },
    ...extra,
  },
});

function start(options = {}) {
  const env = fakeEnv(options);
  const root = { settings: false };
  const panel = createMusicPanel({
    env,
    setSettings: (s) => {
      root.settings = typeof s === 'function' ? s(root.settings) : s;
    },
  });
  const signIn = async () => {
    env.storage.setItem(
      'spotify_token_data',
      JSON.stringify({ access_token: TOKEN, expires_at: env.clock.now() + 3_600_000 }),
    );
    panel.restoreToken();
    await flush();
  };
  return { env, panel, root, signIn, bar: () => panel.state.bar };
}

test('poll: first after 3 s, then every 3 s; 204 is logged; an answer draws the bar', async () => {
  let answer = { status: 204 };
  const { env, signIn, bar, panel } = start({ routes: { 'GET /v1/me/player': () => answer } });
  await signIn();
  await env.clock.advance(2_999);
  assert.equal(env.api.requests.length, 0);
  await env.clock.advance(1);
  assert.deepEqual(env.api.paths(), ['GET /v1/me/player']);
  assert.deepEqual(
    env.api.requests[0].headers,
    { Authorization: `Bearer ${TOKEN}` },
    'no Content-Type on the poll',
  );
  assert.deepEqual(env.logs, ['No content playing']);
  assert.equal(bar().known, false);
  answer = playing();
  await env.clock.advance(3_000);
  assert.equal(env.api.requests.length, 2);
  assert.deepEqual(
    [bar().known, bar().track.name, bar().paused, bar().volume, bar().position],
    [true, 'Track t1', false, 40, 1_000],
  );
  assert.equal(env.storage.getItem(DEVICE_KEY), 'phone', 'the device seen playing is remembered');
  panel.handleSpotifyLogout();
  await env.clock.advance(30_000);
  assert.equal(env.api.requests.length, 2, 'sign-out stops the poll');
  assert.equal(bar().track.name, 'Track t1', 'the bar keeps its values');
});

test('poll: an answer older than one already applied is dropped', async () => {
  const answers = [deferred(), deferred()];
  let n = 0;
  const { env, signIn, bar } = start({
    routes: { 'GET /v1/me/player': () => answers[n++].promise },
  });
  await signIn();
  await env.clock.advance(6_000);
  assert.equal(n, 2);
  answers[1].resolve(playing({ item: item('new') }));
  await flush();
  answers[0].resolve(playing({ item: item('old') }));
  await flush();
  assert.equal(bar().track.name, 'Track new');
});

test('poll: an answer to a request sent before a control does not undo it', async () => {
  const slow = deferred();
  let first = true;
  const { env, signIn, bar, panel } = start({
    routes: {
      'GET /v1/me/player': () => (first ? ((first = false), playing()) : slow.promise),
      'PUT /v1/me/player/pause': { status: 204 },
    },
  });
  await signIn();
  await env.clock.advance(6_000); // the first answer is applied, the second is pending
  assert.equal(bar().paused, false);
  await panel.handleTogglePlay();
  assert.equal(bar().paused, true);
  slow.resolve(playing());
  await flush();
  assert.equal(bar().paused, true);
});

test('poll: 429 waits Retry-After, said once; nothing is asked while hidden, and showing asks at once', async () => {
  let answer = {
    status: 429,
    headers: { 'Retry-After': '10' },
    body: { error: { status: 429, message: 'API rate limit exceeded' } },
  };
  const { env, signIn } = start({ routes: { 'GET /v1/me/player': () => answer } });
  await signIn();
  await env.clock.advance(3_000);
  assert.equal(env.api.requests.length, 1);
  await env.clock.advance(9_900);
  assert.equal(env.api.requests.length, 1, 'nothing before Retry-After has passed');
  await env.clock.advance(100);
  assert.equal(env.api.requests.length, 2);
  await env.clock.advance(10_000);
  assert.equal(env.api.requests.length, 3);
  assert.deepEqual(
    env.logs,
    ['Spotify pide esperar 10 s antes de volver a consultar la reproducción'],
    'said once',
  );
  assert.deepEqual(env.alerts, []);

  answer = playing();
  await env.clock.advance(10_000);
  const before = env.api.requests.length;
  env.setHidden(true);
  await env.clock.advance(60_000);
  assert.equal(env.api.requests.length, before, 'no poll while hidden');
  env.setHidden(false);
  await flush();
  assert.equal(env.api.requests.length, before + 1, 'one at once when shown');
  await env.clock.advance(3_000);
  assert.equal(env.api.requests.length, before + 2);
});

test('progress tick: one second per tick while playing, clamped at the length, stopped while paused', async () => {
  let answer = playing({ progress_ms: 196_500 });
  const { env, signIn, bar, panel } = start({
    routes: { 'GET /v1/me/player': () => answer, 'PUT /v1/me/player/pause': { status: 204 } },
  });
  await signIn();
  await env.clock.advance(3_000);
  assert.equal(bar().position, 196_500);
  answer = { status: 204 };
  await env.clock.advance(1_000);
  assert.equal(bar().position, 197_500);
  await env.clock.advance(2_000);
  assert.equal(bar().position, 199_500);
  await env.clock.advance(1_000);
  assert.equal(bar().position, 200_000);
  await env.clock.advance(5_000);
  assert.equal(bar().position, 200_000);

  panel.handleSeekInput('10000');
  await panel.handleTogglePlay();
  await env.clock.advance(5_000);
  assert.equal(bar().position, 10_000, 'no tick while paused');
});

test('controls without a playable player go through the Web API', async () => {
  const routes = { 'GET /v1/me/player': playing() };
  for (const r of [
    'PUT /v1/me/player/play',
    'PUT /v1/me/player/pause',
    'POST /v1/me/player/next',
    'POST /v1/me/player/previous',
    'PUT /v1/me/player/seek',
    'PUT /v1/me/player/volume',
    'PUT /v1/me/player/shuffle',
  ]) {
    routes[r] = { status: 204 };
  }
  const { env, signIn, bar, panel } = start({ routes });
  await signIn();
  await env.clock.advance(3_000);
  env.api.requests.length = 0;

  await panel.handlePrevious();
  await panel.handleTogglePlay();
  await panel.handleTogglePlay();
  await panel.handleNext();
  panel.handleSeekInput('5000');
  panel.handleSeekInput('61000');
  await panel.handleSeekCommit('61000');
  for (const v of ['38', '37']) panel.handleVolumeInput(v);
  assert.equal(bar().volume, 37);
  await panel.handleVolumeCommit('37');
  await panel.handleShuffle();
  await panel.handleShuffle();
  assert.deepEqual(env.api.paths(), [
    'POST /v1/me/player/previous',
    'PUT /v1/me/player/pause',
    'PUT /v1/me/player/play',
    'POST /v1/me/player/next',
    'PUT /v1/me/player/seek?position_ms=61000',
    'PUT /v1/me/player/volume?volume_percent=37',
    'PUT /v1/me/player/shuffle?state=true',
    'PUT /v1/me/player/shuffle?state=false',
  ]);
  assert.equal(env.api.requests[2].body, undefined, 'resume sends no context');
  assert.deepEqual(env.alerts, []);
});

test('no active device: one retry aimed at the remembered device, else the picker runs the command where chosen', async () => {
  const routes = {
    'PUT /v1/me/player/pause': (r) => (r.query.device_id === 'kept' ? { status: 204 } : NO_DEVICE),
    'POST /v1/me/player/next': (r) => (r.query.device_id === 'pc' ? { status: 204 } : NO_DEVICE),
    'GET /v1/me/player/devices': {
      status: 200,
      body: { devices: [{ id: 'pc', name: 'Ordenador', type: 'Computer', is_active: false }] },
    },
    'PUT /v1/me/player': { status: 204 },
  };
  const { env, signIn, panel, root } = start({ routes, stored: { [DEVICE_KEY]: 'kept' } });
  await signIn();
  await panel.handleTogglePlay();
  assert.deepEqual(env.api.paths(), [
    'PUT /v1/me/player/pause',
    'PUT /v1/me/player/pause?device_id=kept',
  ]);
  assert.equal(panel.state.devices.open, false);

  env.api.requests.length = 0;
  await panel.handleNext();
  await flush();
  assert.deepEqual(env.api.paths(), [
    'POST /v1/me/player/next',
    'POST /v1/me/player/next?device_id=kept',
    'GET /v1/me/player/devices',
  ]);
  assert.equal(panel.state.devices.open, true);
  assert.equal(root.settings, false);
  assert.deepEqual(
    panel.state.devices.list.map((d) => d.name),
    ['Ordenador'],
    'a remembered id that failed is forgotten',
  );
  assert.equal(env.storage.getItem(DEVICE_KEY), null);
  assert.deepEqual(env.alerts, [], 'the picker is the answer, not an alert');

  env.api.requests.length = 0;
  await panel.handleChooseDevice('pc');
  assert.deepEqual(env.api.paths(), ['PUT /v1/me/player', 'POST /v1/me/player/next?device_id=pc']);
  assert.deepEqual(env.api.requests[0].body, { device_ids: ['pc'], play: false });
  assert.equal(env.storage.getItem(DEVICE_KEY), 'pc');
  assert.equal(panel.state.devices.open, false);

  // Chosen from the menu with nothing pending, the transfer starts playback there.
  env.api.requests.length = 0;
  await panel.handleDevicesToggle();
  await panel.handleChooseDevice('pc');
  assert.deepEqual(env.api.requests.at(-1).body, { device_ids: ['pc'], play: true });
});

test('no device at all: the picker says to open Spotify on a phone or computer', async () => {
  const { signIn, panel } = start({
    routes: {
      'POST /v1/me/player/next': NO_DEVICE,
      'GET /v1/me/player/devices': { status: 200, body: { devices: [] } },
    },
  });
  await signIn();
  await panel.handleNext();
  await flush();
  assert.equal(panel.state.devices.note, MESSAGES.noDevice);
  assert.match(MESSAGES.noDevice, /teléfono o un ordenador/);
});

test('refusals: Premium and unregistered accounts are told once from the poll (a note), every time from a click', async () => {
  let poll = refusal(
    403,
    'Check settings on developer.spotify.com/dashboard, the user may not be registered.',
  );
  const premium = refusal(403, 'Player command failed: Premium required', 'PREMIUM_REQUIRED');
  const { env, signIn, panel, bar } = start({
    routes: {
      'GET /v1/me/player': () => poll,
      'POST /v1/me/player/next': premium,
      'PUT /v1/me/player/shuffle': premium,
    },
  });
  await signIn();
  await env.clock.advance(12_000);
  // The poll runs in the background: a note, never a box that would hold a
  // running timer.
  assert.deepEqual(env.told(), [MESSAGES.unregistered]);
  poll = refusal(401, 'The access token expired');
  await env.clock.advance(12_000);
  assert.deepEqual(env.told(), [MESSAGES.unregistered, MESSAGES.expired]);
  assert.deepEqual(env.alerts, []);
  await panel.handleNext();
  await panel.handleNext();
  assert.deepEqual(env.alerts, [MESSAGES.premium, MESSAGES.premium]);
  await panel.handleShuffle();
  assert.deepEqual(
    [bar().shuffleMode, bar().shuffle],
    [0, false],
    'a refused shuffle shows the old mode again',
  );
  assert.ok(!env.logs.join('\n').includes(TOKEN), 'no token in the console');
});

test('while a routine runs nothing is a box: the poll, the player bar and a play request become notes', async () => {
  const premium = refusal(403, 'Player command failed: Premium required', 'PREMIUM_REQUIRED');
  let poll = { status: 204 };
  const { env, signIn, panel } = start({
    routes: {
      'GET /v1/me/player': () => poll,
      'POST /v1/me/player/next': premium,
      'PUT /v1/me/player/play': refusal(400, 'Malformed json'),
    },
  });
  await signIn();
  env.notes.setRunning(true);
  poll = refusal(401, 'The access token expired');
  await env.clock.advance(6000);
  await panel.handleNext();
  panel.handleOpenPlaylist('pl1');
  await flush();
  await panel.handlePlayFromStart();
  assert.deepEqual(env.alerts, [], 'a modal box would hold the timer');
  assert.deepEqual(env.told(), [MESSAGES.expired, MESSAGES.premium, ALERT_PLAY_FAILED]);
  // Once the run is over, a click's refusal is a box again.
  env.notes.setRunning(false);
  await panel.handleNext();
  assert.deepEqual(env.alerts, [MESSAGES.premium]);
});

test('playlists: every page is read up to the bound, named ones listed; a refusal says why', async () => {
  let pages = 0;
  const { env, signIn, panel, root } = start({
    routes: {
      'GET /v1/me/playlists': (r) => {
        pages += 1;
        const offset = Number(r.query.offset ?? 0);
        return {
          status: 200,
          body: {
            items: [{ id: `p${offset}`, name: offset === 50 ? '' : `Lista ${offset}` }],
            next: `https://api.example.test/v1/me/playlists?offset=${offset + 50}&limit=50`,
          },
        };
      },
    },
  });
  await signIn();
  root.settings = true;
  panel.handlePlaylistsToggle();
  await flush();
  assert.equal(root.settings, false);
  assert.equal(panel.state.browser.playlistsOpen, true);
  assert.equal(pages, MAX_PAGES, 'an endless chain stops at the bound');
  assert.equal(env.api.requests[0].query.limit, '50');
  assert.equal(panel.state.browser.playlists.length, MAX_PAGES - 1);
  assert.equal(panel.state.browser.playlists[0].name, 'Lista 0');

  env.api.routes['GET /v1/me/playlists'] = refusal(401, 'The access token expired');
  panel.handlePlaylistsToggle(); // closes, and still asks
  panel.handlePlaylistsToggle();
  await flush();
  assert.deepEqual(panel.state.browser.playlists, []);
  assert.equal(panel.state.browser.playlistsNote, MESSAGES.expired);
});

test('tracks: /items read; a late answer for another playlist is dropped; back asks nothing', async () => {
  const first = deferred();
  const { env, signIn, panel } = start({
    routes: {
      'GET /v1/playlists/A/items': () => first.promise,
      'GET /v1/playlists/B/items': {
        status: 200,
        body: {
          items: [
            { item: { id: 'b1', name: 'Be', uri: 'spotify:track:b1' } },
            { track: { id: 'b2', name: 'Be two' } },
          ],
        },
      },
      'PUT /v1/me/player/play': { status: 204 },
    },
  });
  await signIn();
  panel.handleOpenPlaylist('A');
  assert.deepEqual([panel.state.browser.tracksState, panel.state.browser.tracks], ['loading', []]);
  panel.handleBack();
  panel.handleOpenPlaylist('B');
  await flush();
  first.resolve({ status: 200, body: { items: [{ item: { id: 'a1', name: 'Ay' } }] } });
  await flush();
  assert.deepEqual(
    panel.state.browser.tracks.map((t) => t.name),
    ['Be', 'Be two'],
  );
  const before = env.api.requests.length;
  panel.handleBack();
  assert.equal(env.api.requests.length, before);
  assert.deepEqual(
    [panel.state.browser.playlistsOpen, panel.state.browser.tracksOpen],
    [true, false],
  );

  panel.handleOpenPlaylist('B');
  await flush();
  await panel.handlePlayTrack(panel.state.browser.tracks[1]);
  assert.deepEqual(env.api.requests.at(-1).body, {
    context_uri: 'spotify:playlist:B',
    offset: { uri: 'spotify:track:b2' },
    position_ms: 0,
  });
  assert.equal(panel.state.browser.tracksOpen, false);
});

test('tracks of a playlist the user does not own: a line and a play-from-start button', async () => {
  const { env, signIn, panel } = start({
    routes: {
      'GET /v1/playlists/F/items': refusal(403, 'Forbidden'),
      'PUT /v1/me/player/play': { status: 204 },
    },
  });
  await signIn();
  panel.handleOpenPlaylist('F');
  await flush();
  assert.deepEqual(
    [panel.state.browser.tracksState, panel.state.browser.tracksNote],
    ['forbidden', TRACKS_FORBIDDEN],
  );
  await panel.handlePlayFromStart();
  assert.deepEqual(env.api.requests.at(-1).body, { context_uri: 'spotify:playlist:F' });
});

test('play: 400 alerts the fixed text and closes the list; a lost request keeps it open', async () => {
  let play = refusal(400, 'Invalid context uri');
  const { env, signIn, panel } = start({
    routes: {
      'GET /v1/playlists/A/items': {
        status: 200,
        body: { items: [{ item: { id: 'a1', name: 'Ay' } }] },
      },
      'PUT /v1/me/player/play': () => play,
    },
  });
  await signIn();
  panel.handleOpenPlaylist('A');
  await flush();
  await panel.handlePlayTrack(panel.state.browser.tracks[0]);
  assert.deepEqual(env.alerts, [ALERT_PLAY_FAILED]);
  assert.equal(panel.state.browser.tracksOpen, false);
  panel.handleOpenPlaylist('A');
  await flush();
  play = new TypeError('Load failed');
  await panel.handlePlayTrack(panel.state.browser.tracks[0]);
  assert.equal(panel.state.browser.tracksOpen, true);
  assert.equal(env.alerts.at(-1), MESSAGES.network);
});

test('SDK: loaded once, one player; without Widevine "ready" moves nothing; sign-out disconnects', async () => {
  const { env, signIn, panel } = start({ routes: { 'PUT /v1/me/player': { status: 204 } } });
  await signIn();
  assert.equal(env.scripts.length, 1);
  assert.equal(env.scripts[0].src, 'https://sdk.example.test/spotify-player.js');
  const sdk = loadFakeSdk(env);
  const [player] = sdk.players;
  assert.deepEqual([player.options.name, player.options.volume], ['Corvane Player', 0.05]);
  player.emit('ready', { device_id: 'web' });
  player.emit('ready', { device_id: 'web' });
  await flush();
  assert.deepEqual(env.api.requests, [], 'no playback moved to a device that cannot play');
  assert.equal(env.logs.filter((l) => l.includes('Widevine')).length, 1);
  await panel.handleNext();
  assert.deepEqual(sdk.calls, ['connect'], 'controls do not use it');

  panel.handleSpotifyLogout();
  assert.deepEqual(sdk.calls, ['connect', 'disconnect']);
  env.storage.setItem(
    'spotify_token_data',
    JSON.stringify({ access_token: 'tok-2', expires_at: env.clock.now() + 60_000 }),
  );
  panel.restoreToken();
  assert.equal(env.scripts.length, 1, 'no second script');
  assert.equal(sdk.players.length, 1, 'no second player');
  assert.equal(sdk.calls.at(-1), 'connect');
  const tokens = [];
  player.options.getOAuthToken((t) => tokens.push(t));
  assert.deepEqual(tokens, ['tok-2'], 'the new token reaches the player');
});

test('SDK in a web view that can decrypt: playback moves to it and the controls use it', async () => {
  const { env, signIn, panel, bar } = start({
    decrypts: true,
    routes: { 'PUT /v1/me/player': { status: 204 } },
  });
  await signIn();
  const sdk = loadFakeSdk(env);
  const [player] = sdk.players;
  player.emit('ready', { device_id: 'web' });
  await flush();
  assert.deepEqual(
    env.api.requests.map((r) => [r.method, r.path, r.body]),
    [['PUT', '/v1/me/player', { device_ids: ['web'], play: true }]],
  );
  await panel.handleNext();
  panel.handleVolumeInput('37');
  assert.equal(await panel.handleVolumeCommit('37'), null);
  assert.deepEqual(sdk.calls, ['connect', 'nextTrack', 'setVolume 0.37']);
  player.emit('player_state_changed', {
    track_window: { current_track: item('s') },
    paused: false,
    position: 3,
    duration: 9,
  });
  await flush();
  assert.deepEqual([bar().track.name, bar().known], ['Track s', true]);
  player.emit('not_ready', { device_id: 'web' });
  assert.ok(env.logs.includes('Device ID has gone offline web'));
  await panel.handleNext().catch(() => {});
  assert.equal(sdk.calls.length, 3, 'once offline, next goes through the Web API');
  assert.equal(env.api.requests.at(-1).path, '/v1/me/player/next');
});

test('an unusable Web API address is told once, clearly, and nothing is sent', async () => {
  const { env, signIn, panel } = start({ settings: { spotifyApiUrl: 'api.spotify.com' } });
  await signIn();
  await env.clock.advance(10_000);
  await panel.handleNext();
  assert.deepEqual(env.told(), [ALERT_BAD_API_URL], 'found at start-up: a note, once');
  assert.equal(env.alerts.includes(ALERT_BAD_API_URL), false);
  assert.deepEqual(env.api.requests, []);
});

test('a slider being moved is not moved by a poll answer or the tick until it is let go', async () => {
  const { env, signIn, bar, panel } = start({
    routes: {
      'GET /v1/me/player': playing({ progress_ms: 50_000 }),
      'PUT /v1/me/player/volume': { status: 204 },
      'PUT /v1/me/player/seek': { status: 204 },
    },
  });
  await signIn();
  await env.clock.advance(3_000);
  assert.deepEqual([bar().volume, bar().position], [40, 50_000]);
  panel.handleVolumeInput('70');
  panel.handleSeekInput('120000');
  await env.clock.advance(1_500); // a tick
  panel.handleVolumeInput('75');
  panel.handleSeekInput('121000');
  await env.clock.advance(1_500); // a tick and a poll answering the old values
  assert.deepEqual([bar().volume, bar().position], [75, 121_000]);
  await panel.handleVolumeCommit('75');
  await panel.handleSeekCommit('121000');
  await env.clock.advance(3_000);
  assert.equal(bar().volume, 40, "once let go, the account's state shows again");
  assert.ok(bar().position >= 50_000 && bar().position < 60_000, String(bar().position));

  panel.handleVolumeInput('90'); // a release that never came: the hold ends by itself
  await env.clock.advance(6_000);
  assert.equal(bar().volume, 40);
});

// Each owner of the panel's state announces every change of its own part
// itself: after each step, what a subscriber of each owner last heard is what
// the owner holds now. `changes` names the owners the step must change, so no
// step of the table passes by changing nothing.
test('every change of the panel is announced by the owner of that state', async () => {
  const env = fakeEnv({
    routes: {
      'GET /v1/me/player': () => poll,
      'GET /v1/me/playlists': { status: 200, body: { items: [{ id: 'pl1', name: 'Uno' }] } },
      'GET /v1/playlists/pl1/items': { status: 200, body: { items: [{ item: item('t1') }] } },
      'GET /v1/me/player/devices': { status: 200, body: { devices: [{ id: 'pc', name: 'PC' }] } },
      'PUT /v1/me/player': { status: 204 },
      'PUT /v1/me/player/pause': { status: 204 },
      'PUT /v1/me/player/play': (r) =>
        r.body?.context_uri === 'spotify:playlist:nowhere' ? NO_DEVICE : { status: 204 },
      'PUT /v1/me/player/shuffle': { status: 204 },
      'POST /v1/me/player/next': NO_DEVICE,
    },
    stored: {
      spotify_token_data: JSON.stringify({
        access_token: TOKEN,
        expires_at: 1_700_000_000_000 + 3_600_000,
      }),
    },
  });
  let poll = playing();
  const login = deferred();
  env.invoke = (command) => (command === 'login_spotify' ? login.promise : Promise.resolve(null));
  const panel = createMusicPanel({ env, setSettings: () => {} });

  const reads = {
    session: ({ token, waiting, consentedAt }) => ({ token, waiting, consentedAt }),
    playback: (owner) => owner.playback,
    controls: (owner) => owner.bar,
    browser: (owner) => owner.state,
    picker: (owner) => owner.state,
  };
  const now = (name) => JSON.stringify(reads[name](panel[name]));
  const heard = {};
  for (const name of Object.keys(reads)) {
    heard[name] = now(name);
    panel[name].subscribe(() => (heard[name] = now(name)));
  }
  let panelHeard = 0;
  const stopHearing = panel.subscribe(() => (panelHeard += 1));

  const soundtrackPlay = (uri) =>
    panel.soundtrackCommand(
      { method: 'PUT', path: '/v1/me/player/play', body: { context_uri: uri } },
      { picker: true },
    );
  const steps = [
    ['restore the sign-in', ['session'], () => panel.restoreToken()],
    ['poll: playing', ['playback', 'controls'], () => env.clock.advance(3_000)],
    ['progress tick', ['controls'], () => env.clock.advance(1_000)],
    [
      'poll: nothing playing',
      ['playback'],
      () => ((poll = { status: 204 }), env.clock.advance(2_000)),
    ],
    ['open the playlists', ['browser'], () => panel.handlePlaylistsToggle()],
    ['open a playlist', ['browser'], () => panel.handleOpenPlaylist('pl1')],
    ['back to the playlists', ['browser'], () => panel.handleBack()],
    ['the gear closes the lists', ['browser'], () => panel.handleGear()],
    ['open the devices', ['picker'], () => panel.handleDevicesToggle()],
    ['choose a device', ['picker'], () => panel.handleChooseDevice('pc')],
    ['pause', ['controls'], () => panel.handleTogglePlay()],
    ['shuffle', ['controls'], () => panel.handleShuffle()],
    ['move the volume slider', ['controls'], () => panel.handleVolumeInput('30')],
    [
      'the soundtrack starts a playlist',
      ['playback', 'controls'],
      () => soundtrackPlay('spotify:playlist:pl1'),
    ],
    ['a command finds no device', ['picker'], () => panel.handleNext()],
    ['close the devices', ['picker'], () => panel.handleDevicesToggle()],
    [
      'the soundtrack waits for a device',
      ['picker'],
      () => soundtrackPlay('spotify:playlist:nowhere'),
    ],
    ['the soundtrack drops its start', ['picker'], () => panel.dropSoundtrackStart()],
    ['sign out', ['session', 'playback', 'picker'], () => panel.handleSpotifyLogout()],
    ['a sign-in waits for the browser', ['session'], () => void panel.handleSpotifyLogin()],
    [
      'the sign-in arrives',
      ['session'],
      () => login.resolve('{"access_token":"t2","expires_in":3600}'),
    ],
  ];
  for (const [step, changes, run] of steps) {
    const before = Object.fromEntries(Object.keys(reads).map((name) => [name, now(name)]));
    await run();
    await flush();
    for (const name of Object.keys(reads))
      assert.equal(heard[name], now(name), `${step}: ${name} changed without announcing it`);
    const changed = Object.keys(reads).filter((name) => before[name] !== now(name));
    for (const name of changes) assert.ok(changed.includes(name), `${step}: ${name} unchanged`);
  }
  assert.equal(panel.state.token, 't2');

  // The panel's own subscription hears every owner, and ends with all of them.
  assert.ok(panelHeard >= steps.length);
  stopHearing();
  const heardBefore = panelHeard;
  panel.handleGear();
  panel.handleDevicesToggle();
  await flush();
  assert.equal(panelHeard, heardBefore);
});

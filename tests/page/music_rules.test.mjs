import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  INITIAL_BAR,
  advance,
  applyPollState,
  applySdkState,
  formatTime,
  nextShuffleMode,
  sliderNumber,
  volumeLabel,
  volumeValue,
  withShuffleMode,
} from '../../page/src/music/bar.js';
import {
  MESSAGES,
  classify,
  createRefusalTeller,
  refusalText,
  retryAfterSeconds,
} from '../../page/src/music/refusals.js';
import { aimedAt, deviceChoices } from '../../page/src/music/devices.js';
import { playBody, playlistEntries, trackEntries } from '../../page/src/music/playlists.js';
import { createWebApi } from '../../page/src/music/webApi.js';
import { fakeApi } from './music_fakes.mjs';

test('time format: rounded seconds, two digits, 60 s carried into the minutes', () => {
  const cases = [
    [0, '0:00'],
    [499, '0:00'],
    [500, '0:01'],
    [9_400, '0:09'],
    [9_500, '0:10'],
    [65_000, '1:05'],
    [59_499, '0:59'],
    [59_500, '1:00'],
    [119_600, '2:00'],
    [600_000, '10:00'],
    [3_599_999, '60:00'],
    [-5, '0:00'],
    [NaN, '0:00'],
    [undefined, '0:00'],
  ];
  for (const [ms, shown] of cases) assert.equal(formatTime(ms), shown, String(ms));
});

test('shuffle button: off → on → off; the smart mode goes off; the flag follows the mode', () => {
  assert.deepEqual([0, 1, 2].map(nextShuffleMode), [1, 0, 0]);
  assert.deepEqual(withShuffleMode(INITIAL_BAR, 1), {
    ...INITIAL_BAR,
    shuffleMode: 1,
    shuffle: true,
  });
  assert.deepEqual(
    withShuffleMode({ ...INITIAL_BAR, shuffleMode: 2, shuffle: true }, 0),
    INITIAL_BAR,
  );
});

test('volume slider and label: unknown volume shows 5; fractions are rounded for the label', () => {
  const cases = [
    [50, 50, '50%'],
    [37, 37, '37%'],
    [12.6, 12.6, '13%'],
    [0, 0, '0%'],
    [undefined, 5, '5%'],
    [NaN, 5, '5%'],
  ];
  for (const [volume, value, label] of cases) {
    assert.equal(volumeValue(volume), value);
    assert.equal(volumeLabel(volume), label);
  }
  assert.deepEqual(['37', '37.9', '', 'x', '0'].map(sliderNumber), [37, 37, null, null, 0]);
});

test('progress tick: a second at a time, clamped at the length, still while paused or unknown', () => {
  const playing = { ...INITIAL_BAR, known: true, track: {}, duration: 200_000, position: 199_500 };
  const once = advance(playing);
  assert.equal(once.position, 200_000);
  assert.equal(advance(once), once, 'at the end nothing changes');
  assert.equal(advance({ ...playing, paused: true }).position, 199_500);
  assert.equal(advance({ ...playing, known: false }).position, 199_500);
  assert.equal(advance({ ...playing, position: 1_000 }).position, 2_000);
});

test('poll answers: track, paused flag, position, length, shuffle and the volume rules', () => {
  const item = { name: 'A', duration_ms: 180_000, artists: [], album: { images: [] } };
  const bar = { ...INITIAL_BAR, volume: 33 };
  const full = applyPollState(bar, {
    item,
    is_playing: false,
    progress_ms: 12_000,
    shuffle_state: true,
    device: { volume_percent: 80 },
  });
  assert.deepEqual(full, {
    ...bar,
    track: item,
    paused: true,
    known: true,
    position: 12_000,
    duration: 180_000,
    volume: 80,
    shuffle: true,
    shuffleMode: 1,
  });
  assert.equal(
    applyPollState(bar, { item, is_playing: true, device: { volume_percent: null } }).volume,
    33,
  );
  assert.equal(
    applyPollState(bar, { item, is_playing: true, device: {} }).volume,
    undefined,
    'no member: unknown',
  );
  assert.equal(applyPollState(bar, { item, is_playing: true }).volume, 33, 'no device: unchanged');
  assert.equal(
    applyPollState(bar, { item, shuffle_state: true, smart_shuffle: true }).shuffleMode,
    2,
  );
  for (const body of [null, {}, { error: { status: 401 } }, 'text'])
    assert.equal(applyPollState(bar, body), bar);
});

test('player states from the SDK: null changes nothing; volume 0..1 becomes percent only when given', () => {
  const current = { name: 'B' };
  const state = {
    track_window: { current_track: current },
    paused: true,
    position: 5,
    duration: 9,
    shuffle: true,
  };
  assert.deepEqual(applySdkState(INITIAL_BAR, state), {
    ...INITIAL_BAR,
    track: current,
    paused: true,
    position: 5,
    duration: 9,
    shuffle: true,
    shuffleMode: 0,
  });
  assert.equal(applySdkState(INITIAL_BAR, { ...state, volume: 0.37 }).volume, 37);
  assert.equal(applySdkState(INITIAL_BAR, { ...state, volume: null }).volume, 50);
  assert.equal(applySdkState(INITIAL_BAR, null), INITIAL_BAR);
});

test('refusals: each answer of the Web API gets its kind', () => {
  const body = (message, reason) => ({ error: { status: 0, message, reason } });
  const cases = [
    [200, {}, null],
    [204, null, 'empty'],
    [0, null, 'network'],
    [401, body('The access token expired'), 'expired'],
    [403, body('Player command failed: Premium required', 'PREMIUM_REQUIRED'), 'premium'],
    [
      403,
      body('Check settings on developer.spotify.com/dashboard, the user may not be registered.'),
      'unregistered',
    ],
    [403, 'User not registered in the Developer Dashboard', 'unregistered'],
    [403, body('Forbidden'), 'forbidden'],
    [404, body('Player command failed: No active device found', 'NO_ACTIVE_DEVICE'), 'noDevice'],
    [404, body('Service not found'), 'notFound'],
    [429, body('API rate limit exceeded'), 'rateLimited'],
    [429, body('quota', 'QUOTA_EXCEEDED'), 'quota'],
    [400, body('Invalid context uri'), 'badRequest'],
    [502, 'Bad gateway', 'server'],
    [418, null, 'other'],
  ];
  for (const [status, answer, kind] of cases)
    assert.equal(classify(status, answer), kind, `${status} ${JSON.stringify(answer)}`);
  // Every refusal has a Spanish sentence; generic ones carry Spotify's message.
  assert.equal(refusalText('premium', body('x', 'PREMIUM_REQUIRED')), MESSAGES.premium);
  assert.equal(refusalText('forbidden', body('Nope')), `${MESSAGES.forbidden} Nope`);
  assert.equal(refusalText('unknown-kind', null), MESSAGES.other);
});

test('the notifier shows a refusal once unless asked every time, and again after a reset', () => {
  const shown = [];
  const notifier = createRefusalTeller((t, { background }) => shown.push([t, background]));
  notifier.show('premium');
  notifier.show('premium');
  notifier.show('premium', null, { always: true });
  notifier.show('unregistered');
  notifier.reset();
  notifier.show('premium');
  // Only a click's refusal (`always`) may be a box; the rest are background notes.
  assert.deepEqual(shown, [
    [MESSAGES.premium, true],
    [MESSAGES.premium, false],
    [MESSAGES.unregistered, true],
    [MESSAGES.premium, true],
  ]);
});

test('Retry-After: seconds, an HTTP date, or a fallback', () => {
  const now = Date.parse('2026-01-01T00:00:00Z');
  assert.equal(retryAfterSeconds('7', now), 7);
  assert.equal(retryAfterSeconds('Thu, 01 Jan 2026 00:00:30 GMT', now), 30);
  assert.equal(retryAfterSeconds(null, now, 11), 11);
  assert.equal(retryAfterSeconds('soon', now, 11), 11);
});

test('devices: listed ones first, the remembered one added when the list leaves it out', () => {
  const body = {
    devices: [
      { id: 'a', name: 'Teléfono', type: 'Smartphone', is_active: true },
      { id: null, name: 'sin id' },
      { id: 'b', name: '', type: 'Computer', is_active: false },
    ],
  };
  assert.deepEqual(deviceChoices(body, 'z'), [
    { id: 'a', name: 'Teléfono', type: 'Smartphone', active: true },
    { id: 'b', name: 'Dispositivo sin nombre', type: 'Computer', active: false },
    { id: 'z', name: 'Último dispositivo usado', type: '', active: false },
  ]);
  assert.equal(deviceChoices(body, 'a').length, 2);
  assert.deepEqual(deviceChoices({}, null), []);
  assert.deepEqual(aimedAt({ method: 'PUT', path: '/p', query: { state: true } }, 'd').query, {
    state: true,
    device_id: 'd',
  });
});

test('list entries: named playlists; tracks from `item`, else `track`, with a name and an id', () => {
  assert.deepEqual(
    playlistEntries([
      { id: '1', name: 'Uno' },
      { id: '2', name: '' },
      null,
      { id: '3', name: 'Tres' },
    ]),
    [
      { id: '1', name: 'Uno' },
      { id: '3', name: 'Tres' },
    ],
  );
  assert.deepEqual(playlistEntries(undefined), []);
  const tracks = trackEntries([
    { item: { id: 'a', name: 'A', uri: 'spotify:track:a' } },
    { track: { id: 'b', name: 'B' } },
    { item: null, track: { id: 'c', name: 'C' } },
    { item: { id: 'd', name: '' } },
    { item: { id: null, name: 'local file', uri: 'spotify:local:x' } },
    { item: { id: 'e', name: 'Episode', uri: 'spotify:episode:e' } },
    {},
    null,
  ]);
  assert.deepEqual(
    tracks.map((t) => `${t.name} ${t.uri}`),
    ['A spotify:track:a', 'B spotify:track:b', 'C spotify:track:c', 'Episode spotify:episode:e'],
  );
  assert.deepEqual(playBody('P', tracks[0]), {
    context_uri: 'spotify:playlist:P',
    offset: { uri: 'spotify:track:a' },
    position_ms: 0,
  });
  assert.deepEqual(playBody('P', null), { context_uri: 'spotify:playlist:P' });
});

test('Web API client: headers, query, body; the token only goes to the configured API', async () => {
  const api = fakeApi({
    'PUT /base/v1/me/player/shuffle': { status: 204 },
    'GET /base/v1/me/playlists': { status: 200, body: 'plain text' },
  });
  const client = createWebApi({
    baseUrl: 'https://api.test/base/',
    fetch: api.fetch,
    getToken: () => 'tk',
  });
  const shuffle = await client.request('PUT', '/v1/me/player/shuffle', { query: { state: true } });
  assert.deepEqual([shuffle.status, shuffle.kind], [204, 'empty']);
  assert.equal(api.requests[0].url, 'https://api.test/base/v1/me/player/shuffle?state=true');
  assert.deepEqual(api.requests[0].headers, {
    Authorization: 'Bearer tk',
    'Content-Type': 'application/json',
  });
  const poll = await client.request('GET', '/v1/me/playlists', { contentType: false });
  assert.deepEqual(
    [poll.body, api.requests[1].headers],
    ['plain text', { Authorization: 'Bearer tk' }],
  );

  for (const link of [
    'https://evil.test/base/v1/me/playlists',
    'https://api.test/other',
    'not a url',
  ]) {
    const answer = await client.follow(link);
    assert.equal(answer.status, 0, link);
  }
  assert.equal(api.requests.length, 2, 'nothing sent outside the API');
  assert.equal(
    (await client.follow('https://api.test/base/v1/me/playlists?offset=50')).status,
    200,
  );

  const broken = createWebApi({ baseUrl: 'file:///etc', fetch: api.fetch, getToken: () => 'tk' });
  assert.equal(broken.usable, false);
  assert.equal((await broken.request('GET', '/v1/me')).status, 0);

  const failing = createWebApi({
    baseUrl: 'https://api.test',
    fetch: () => Promise.reject(new TypeError('Load failed')),
    getToken: () => 'tk',
  });
  const lost = await failing.request('GET', '/v1/me/player');
  assert.deepEqual([lost.status, lost.kind, lost.error.message], [0, 'network', 'Load failed']);
});

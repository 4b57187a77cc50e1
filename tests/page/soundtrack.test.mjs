// The routine's soundtrack: what each timer press and tick asks of the
// account's playback (rules.js, driven here by the real timer model and
// runner on a fake clock), the volume dip and its restore, the refusals, and
// the driver with the real music panel against a scripted Web API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { createRunner } from '../../page/src/timer/runner.js';
import {
  IDLE,
  NOTE_SIGNED_OUT,
  dipLevel,
  noteFor,
  requestFor,
  step,
} from '../../page/src/soundtrack/rules.js';
import { DEFAULT_DIP, DIP_KEY, cleanDip, readDip } from '../../page/src/soundtrack/settings.js';
import { createSoundtrack } from '../../page/src/soundtrack/driver.js';
import { isThisComputer } from '../../page/src/music/devices.js';
import { ALERT_PLAY_FAILED, createMusicPanel } from '../../page/src/music/panel.js';
import { MESSAGES } from '../../page/src/music/refusals.js';
import { NO_DEVICE, deferred, fakeEnv, flush, memoryStorage, refusal } from './music_fakes.mjs';
import { handTicker } from './timer_fakes.mjs';

const PLAYLIST = { id: 'pl1', name: 'Entreno' };
const DIP = { percent: 30, floor: 10 };
const here = (extra = {}) => ({
  signedIn: true,
  volume: 80,
  deviceId: 'pc',
  onThisComputer: true,
  contextUri: null,
  playing: false,
  ...extra,
});
const names = (actions) =>
  actions.map((a) => (a.kind === 'volume' ? `volume ${a.percent} (${a.reason})` : a.kind));

// A run of the real timer on a fake clock. Every tick and press goes through
// the rules, as the page wires them; `said` collects what they asked, with
// the clock time in seconds. `refuse(action, t)` answers the kind of refusal
// Spotify gives an action (marked "refused" in `said`, and fed back), or
// null; an accepted volume change becomes the player's volume, as the next
// poll would show it.
function rig(seconds, { cycles = 1, countIn = true, player = here(), refuse = () => null } = {}) {
  const r = { t: 0, wakeAt: null, state: IDLE, said: [], player };
  const entries = seconds.map((s) => ({ minutes: '0', seconds: String(s) }));
  const timer = new IntervalTimer({ now: () => r.t, countIn });
  timer.setCycleText(String(cycles));
  const feed = (input) => {
    const result = step(r.state, input, r.player, DIP);
    r.state = result.state;
    for (const action of result.actions) {
      const kind = refuse(action, r.t);
      r.said.push(`${r.t / 1000}s ${names([action])[0]}${kind ? ' refused' : ''}`);
      if (kind) feed({ type: 'failed', action, kind });
      else if (action.kind === 'volume') r.player.volume = action.percent;
    }
  };
  const runner = createRunner({
    timer,
    getEntries: () => entries,
    makeTicker: handTicker(r),
    onTick: (events) =>
      feed({
        type: 'tick',
        now: r.t,
        leftMs: timer.current(entries)?.leftMs ?? null,
        countIn,
        events,
      }),
  });
  r.play = (playlist = PLAYLIST) => {
    const fresh = timer.phase === 'idle';
    runner.pressFirst();
    feed({ type: 'play', fresh, playlist });
  };
  r.pause = () => {
    runner.pressFirst();
    feed({ type: 'pause' });
  };
  r.reset = () => {
    runner.pressReset();
    feed({ type: 'reset' });
  };
  return r;
}

test('presses: Play starts or resumes the playlist, Pause pauses, Reset and the end pause', () => {
  const rows = [
    // [what the account plays, presses, what is asked]
    ['another context', (r) => r.play(), ['0s start']],
    [
      'the playlist, paused',
      (r) => {
        r.player.contextUri = 'spotify:playlist:pl1';
        r.play();
      },
      ['0s resume'],
    ],
    [
      'the playlist, playing',
      (r) => {
        Object.assign(r.player, { contextUri: 'spotify:playlist:pl1', playing: true });
        r.play();
      },
      [],
    ],
    [
      'pause, play, reset',
      (r) => {
        r.play();
        r.runUntil(2000);
        r.pause();
        r.runUntil(5000);
        r.play();
        r.runUntil(6000);
        r.reset();
      },
      ['0s start', '2s pause', '5s resume', '6s pause'],
    ],
    [
      'reset while paused asks nothing more',
      (r) => {
        r.play();
        r.runUntil(2000);
        r.pause();
        r.reset();
      },
      ['0s start', '2s pause'],
    ],
  ];
  for (const [name, presses, expected] of rows) {
    const r = rig([30], { player: here({ onThisComputer: false }) });
    presses(r);
    assert.deepEqual(r.said, expected, name);
  }

  // The routine's end pauses it, on the tick the run finishes.
  const r = rig([2], { cycles: 2, player: here({ onThisComputer: false }) });
  r.play();
  r.runUntil(10_000);
  assert.deepEqual(r.said, ['0s start', '4s pause']);
});

test('nothing without a playlist; signed out, Play only says how to hear it', async () => {
  const none = rig([5], { cycles: 2 });
  none.play(null);
  none.runUntil(3000);
  none.pause();
  none.play();
  none.runUntil(20_000);
  assert.deepEqual(none.said, []);

  const out = rig([5], { player: here({ signedIn: false }) });
  out.play();
  out.runUntil(3000);
  out.pause();
  out.reset();
  assert.deepEqual(out.said, ['0s signedOut']);
  const { soundtrack } = driverRig({});
  soundtrack.play(true, PLAYLIST);
  await flush();
  assert.equal(soundtrack.note, NOTE_SIGNED_OUT);
});

test('the dip: down a second before the first beep, back on the wake-up after the finish', () => {
  // 10 s and 6 s entries with count-in: beeps at 7, 8, 9 and 13, 14, 15 s.
  const r = rig([10, 6, 3]);
  r.play();
  r.runUntil(60_000);
  assert.deepEqual(r.said, [
    '0s start',
    '6s volume 24 (dip)',
    '11s volume 80 (restore)',
    // The 6 s entry's window opens at 12 s; the 3 s entry is inside it from
    // its start, so the music stays down until the end, which pauses first.
    '12s volume 24 (dip)',
    '19s pause',
    '19s volume 80 (restore)',
  ]);

  // Without count-in only the finish tone is covered.
  const plain = rig([10, 10], { countIn: false });
  plain.play();
  plain.runUntil(60_000);
  assert.deepEqual(plain.said, [
    '0s start',
    '9s volume 24 (dip)',
    '11s volume 80 (restore)',
    '19s volume 24 (dip)',
    '20s pause',
    '20s volume 80 (restore)',
  ]);
});

test('the dip only while the soundtrack plays on this computer, and never below the floor', () => {
  const phone = rig([10, 10], { player: here({ onThisComputer: false }) });
  phone.play();
  phone.runUntil(60_000);
  assert.deepEqual(phone.said, ['0s start', '20s pause']);

  // Paused in the window: the music is paused, then its volume goes back;
  // Play in the window turns it down again on the next wake-up.
  const paused = rig([10]);
  paused.play();
  paused.runUntil(7500);
  paused.pause();
  paused.runUntil(9000);
  paused.play();
  paused.runUntil(60_000);
  assert.deepEqual(paused.said, [
    '0s start',
    '6s volume 24 (dip)',
    '7.5s pause',
    '7.5s volume 80 (restore)',
    '9s resume',
    '9.5s volume 24 (dip)',
    '11.5s pause',
    '11.5s volume 80 (restore)',
  ]);

  const rows = [
    [80, 24],
    [40, 12],
    [20, 10], // 30 % would be 6: the floor holds
    [10, null], // at the floor already: nothing to turn down
    [4, null],
    [null, null],
    [Number.NaN, null],
  ];
  for (const [volume, level] of rows) assert.equal(dipLevel(volume, DIP), level, `${volume}`);
  assert.equal(dipLevel(50, { percent: 100, floor: 0 }), null, '100 % means no dip');
  assert.equal(dipLevel(50, { percent: 0, floor: 0 }), 0);
});

test('refusals: a refused start stops the soundtrack, a refused dip ends the dips of the run', () => {
  const feed = (state, input, player = here()) => step(state, input, player, DIP);
  let { state } = feed(IDLE, { type: 'play', fresh: true, playlist: PLAYLIST });
  const start = { kind: 'start', playlist: PLAYLIST };

  // No device: the device picker may still start it, so a pause stays due.
  const waiting = feed(state, { type: 'failed', action: start, kind: 'noDevice' }).state;
  assert.deepEqual(names(feed(waiting, { type: 'pause' }).actions), ['pause']);
  // Premium: nothing plays, nothing to pause.
  const refused = feed(state, { type: 'failed', action: start, kind: 'premium' }).state;
  assert.deepEqual(feed(refused, { type: 'pause' }).actions, []);
  assert.deepEqual(names(feed(refused, { type: 'play', fresh: false }).actions), ['start']);

  const tick = (leftMs, now) => ({ type: 'tick', now, leftMs, countIn: true, events: [] });
  let result = feed(state, tick(4000, 6000));
  assert.deepEqual(names(result.actions), ['volume 24 (dip)']);
  state = feed(result.state, {
    type: 'failed',
    action: result.actions[0],
    kind: 'forbidden',
  }).state;
  result = feed(state, tick(10_000, 11_000));
  assert.deepEqual(result.actions, [], 'no restore of a volume never changed');
  assert.deepEqual(feed(result.state, tick(4000, 16_000)).actions, [], 'no further dips');

  // The person moved the volume meanwhile: it is not put back.
  ({ state } = feed(IDLE, { type: 'play', fresh: true, playlist: PLAYLIST }));
  state = feed(state, tick(4000, 6000)).state;
  state = feed(state, { type: 'userVolume' }).state;
  assert.deepEqual(feed(state, tick(10_000, 11_000)).actions, []);
});

test('requests and notes: what reaches the Web API and what the person reads', () => {
  assert.deepEqual(requestFor({ kind: 'start', playlist: PLAYLIST }), {
    method: 'PUT',
    path: '/v1/me/player/play',
    body: { context_uri: 'spotify:playlist:pl1' },
  });
  assert.deepEqual(requestFor({ kind: 'resume' }), { method: 'PUT', path: '/v1/me/player/play' });
  assert.deepEqual(requestFor({ kind: 'volume', percent: 24, deviceId: 'pc', reason: 'dip' }), {
    method: 'PUT',
    path: '/v1/me/player/volume',
    query: { volume_percent: 24, device_id: 'pc' },
  });

  const rows = [
    [{ kind: 'start' }, { kind: 'premium', body: null }, MESSAGES.premium],
    [{ kind: 'start' }, { kind: 'badRequest', body: null }, ALERT_PLAY_FAILED],
    [{ kind: 'start' }, { kind: 'noDevice', body: null }, null],
    [
      { kind: 'start' },
      { kind: 'notFound', body: refusal(404, 'Invalid context uri').body },
      `${MESSAGES.notFound} Invalid context uri`,
    ],
    [{ kind: 'pause' }, { kind: 'forbidden', body: null }, null],
    [{ kind: 'resume' }, { kind: 'forbidden', body: null }, null],
    [{ kind: 'volume' }, { kind: 'forbidden', body: null }, MESSAGES.forbidden],
    [{ kind: 'volume' }, { kind: 'rateLimited', body: null }, MESSAGES.rateLimited],
  ];
  for (const [action, refused, text] of rows)
    assert.equal(noteFor(action, refused), text, `${action.kind} ${refused.kind}`);
});

test('this computer: the page player, or a Computer named after the host', () => {
  const rows = [
    [{ id: 'sdk', type: 'Computer', name: 'x' }, { ownDeviceId: 'sdk' }, true],
    [{ id: 'a', type: 'Computer', name: 'Taller' }, { hostName: 'taller' }, true],
    [{ id: 'a', type: 'Computer', name: 'taller' }, { hostName: 'taller.casa.lan' }, true],
    [{ id: 'a', type: 'Smartphone', name: 'taller' }, { hostName: 'taller' }, false],
    [{ id: 'a', type: 'Computer', name: 'oficina' }, { hostName: 'taller' }, false],
    [{ id: 'a', type: 'Computer', name: '' }, { hostName: '' }, false],
    [null, { hostName: 'taller' }, false],
  ];
  for (const [device, known, expected] of rows)
    assert.equal(isThisComputer(device, known), expected, JSON.stringify([device, known]));
});

test('the dip setting: whole percents 0 to 100, defaults for anything else', () => {
  assert.deepEqual(readDip(memoryStorage()), DEFAULT_DIP);
  assert.deepEqual(readDip(memoryStorage({ [DIP_KEY]: '{"percent":' })), DEFAULT_DIP);
  assert.deepEqual(readDip(memoryStorage({ [DIP_KEY]: '{"percent":45,"floor":5}' })), {
    percent: 45,
    floor: 5,
  });
  assert.deepEqual(cleanDip({ percent: '150', floor: '-3' }), { percent: 100, floor: 0 });
  assert.deepEqual(cleanDip({ percent: '', floor: 'abc' }), DEFAULT_DIP);
  assert.deepEqual(cleanDip({ percent: '12.6', floor: 7.2 }), { percent: 13, floor: 7 });
});

// --- the driver with the real music panel ----------------------------------

const HOST = 'taller';
function driverRig(routes) {
  const env = fakeEnv({ routes, settings: { hostName: HOST } });
  const panel = createMusicPanel({ env, setSettings: () => {} });
  const soundtrack = createSoundtrack({
    music: panel,
    notes: env.notes,
    storage: env.storage,
    console: env.console,
  });
  const signIn = async () => {
    env.storage.setItem(
      'spotify_token_data',
      JSON.stringify({ access_token: 'tok', expires_at: env.clock.now() + 3_600_000 }),
    );
    panel.restoreToken();
    await env.clock.advance(3000); // the first poll
  };
  const player = (path) => env.api.paths().filter((p) => p.startsWith(`PUT ${path}`));
  return { env, panel, soundtrack, signIn, player };
}
const onThisComputer = (volume = 70) => ({
  status: 200,
  body: {
    device: { id: 'pc', name: HOST, type: 'Computer', volume_percent: volume },
    is_playing: false,
    item: { id: 't', name: 'T', duration_ms: 100_000 },
    context: { uri: 'spotify:playlist:other' },
  },
});

test('driver: the timer never waits; requests go out in order; refusals become a note', async () => {
  const slow = deferred();
  const { env, panel, soundtrack, signIn } = driverRig({
    'GET /v1/me/player': onThisComputer(),
    'PUT /v1/me/player/play': () => slow.promise,
    'PUT /v1/me/player/pause': { status: 204 },
    'PUT /v1/me/player/volume': { status: 204 },
  });
  await signIn();
  assert.equal(panel.soundtrackView().onThisComputer, true);

  soundtrack.play(true, PLAYLIST); // returns at once although Spotify has not answered
  soundtrack.tick([], { now: 6000, leftMs: 4000, countIn: true });
  soundtrack.pause();
  await flush();
  const puts = () => env.api.requests.filter((r) => r.method === 'PUT').map((r) => r.path);
  assert.deepEqual(puts(), ['/v1/me/player/play'], 'the rest waits for the start');
  slow.resolve(refusal(403, 'Player command failed: Premium required', 'PREMIUM_REQUIRED'));
  await flush();
  // The dip was asked before the refusal arrived, and the pause is sent: the
  // start's refusal only reaches the rules after them.
  assert.deepEqual(puts(), [
    '/v1/me/player/play',
    '/v1/me/player/volume',
    '/v1/me/player/pause',
    '/v1/me/player/volume',
  ]);
  assert.deepEqual(
    env.api.seen('PUT', '/v1/me/player/volume').map((r) => r.query.volume_percent),
    ['21', '70'],
  );
  assert.equal(soundtrack.note, MESSAGES.premium);
  assert.deepEqual(env.alerts, [], 'no modal box stops the timer');

  // A new run clears the note; with no device the picker opens, as for the bar.
  env.api.routes['PUT /v1/me/player/play'] = NO_DEVICE;
  env.api.routes['GET /v1/me/player/devices'] = { status: 200, body: { devices: [] } };
  soundtrack.play(true, PLAYLIST);
  assert.equal(soundtrack.note, null);
  await flush();
  assert.equal(panel.state.devices.open, true);
  assert.equal(soundtrack.note, null);
  assert.deepEqual(env.alerts, []);
});

test('driver: a dip shows in the bar and survives a poll answered with the old volume', async () => {
  let volume = 70;
  const late = deferred();
  let holdPoll = false;
  const { env, panel, soundtrack, signIn } = driverRig({
    'GET /v1/me/player': () => (holdPoll ? late.promise : onThisComputer(volume)),
    'PUT /v1/me/player/play': { status: 204 },
    'PUT /v1/me/player/volume': (request) => {
      volume = Number(request.query.volume_percent);
      return { status: 204 };
    },
  });
  await signIn();
  soundtrack.play(true, PLAYLIST);
  await flush();
  holdPoll = true;
  await env.clock.advance(3000); // a poll goes out and waits
  soundtrack.tick([], { now: 6000, leftMs: 4000, countIn: true });
  await flush();
  assert.equal(panel.state.bar.volume, 21);
  late.resolve(onThisComputer(70)); // sent before the dip: dropped
  await flush();
  assert.equal(panel.state.bar.volume, 21);
  holdPoll = false;
  soundtrack.tick([{ type: 'entry' }], { now: 10_000, leftMs: 6000, countIn: true });
  soundtrack.tick([], { now: 11_000, leftMs: 5000, countIn: true });
  await flush();
  assert.equal(panel.state.bar.volume, 70);
  assert.deepEqual(
    env.api.seen('PUT', '/v1/me/player/volume').map((r) => r.query.volume_percent),
    ['21', '70'],
  );
  assert.equal(soundtrack.note, null);
});

// --- a refused restore --------------------------------------------------------

const restoresRefusedUntil = (seconds) => (action, t) =>
  action.kind === 'volume' && action.reason === 'restore' && t < seconds * 1000
    ? 'rateLimited'
    : null;

test('a refused restore is sent again, and the next dip still goes back to the volume of the run', () => {
  const r = rig([10, 10, 10], { refuse: restoresRefusedUntil(20) });
  r.play();
  r.runUntil(60_000);
  assert.deepEqual(r.said, [
    '0s start',
    '6s volume 24 (dip)',
    '11s volume 80 (restore) refused',
    // Sent again 2 s after the next tick, then 4 s after the one after.
    '14s volume 80 (restore) refused',
    // The music is still at 24: the dip is to 30 % of 80 again, not of 24,
    // and its restore goes back to 80.
    '16s volume 24 (dip)',
    '21s volume 80 (restore)',
    '26s volume 24 (dip)',
    '30s pause',
    '30s volume 80 (restore)',
  ]);
  assert.equal(r.player.volume, 80);
});

test('Pause, Reset and the end put back a volume whose restore was refused', () => {
  const rows = [
    ['pause', (r) => r.pause(), ['12s pause', '12s volume 80 (restore)']],
    ['reset', (r) => r.reset(), ['12s pause', '12s volume 80 (restore)']],
    // Paused, then reset: the pause already put it back.
    [
      'pause then reset',
      (r) => {
        r.pause();
        r.reset();
      },
      ['12s pause', '12s volume 80 (restore)'],
    ],
  ];
  for (const [name, stop, expected] of rows) {
    const r = rig([10, 10], { refuse: restoresRefusedUntil(12) });
    r.play();
    r.runUntil(12_000);
    stop(r);
    assert.deepEqual(
      r.said,
      ['0s start', '6s volume 24 (dip)', '11s volume 80 (restore) refused', ...expected],
      name,
    );
  }

  // The end, with the restore still owed after a refused dip: the first two
  // restores are refused.
  let restores = 0;
  const end = rig([10, 4], {
    countIn: false,
    refuse: (action, t) => {
      if (action.kind !== 'volume') return null;
      if (action.reason === 'restore') return ++restores <= 2 ? 'rateLimited' : null;
      return t > 12_000 ? 'forbidden' : null;
    },
  });
  end.play();
  end.runUntil(60_000);
  assert.deepEqual(end.said, [
    '0s start',
    '9s volume 24 (dip)',
    '11s volume 80 (restore) refused',
    '13s volume 24 (dip) refused',
    '14s volume 80 (restore) refused',
    '14s pause',
    '14s volume 80 (restore)',
  ]);
});

test('a refused restore: the slider wins, a refused dip keeps it owed, the next run sends it', () => {
  const feed = (state, input, player = here({ volume: 24 })) => step(state, input, player, DIP);
  const tick = (now, leftMs = 10_000) => ({ type: 'tick', now, leftMs, countIn: true, events: [] });
  const refusedRestore = (state) => {
    let result = feed(state, { type: 'play', fresh: true, playlist: PLAYLIST }, here());
    result = feed(result.state, tick(6000, 4000), here());
    result = feed(result.state, tick(11_000));
    assert.deepEqual(names(result.actions), ['volume 80 (restore)']);
    return feed(result.state, { type: 'failed', action: result.actions[0], kind: 'server' }).state;
  };

  // The person set the volume with the slider: nothing is put back.
  let state = feed(refusedRestore(IDLE), { type: 'userVolume' }).state;
  assert.deepEqual(feed(state, tick(20_000)).actions, []);
  assert.deepEqual(names(feed(state, { type: 'pause' }).actions), ['pause']);

  // A dip refused while the restore is owed: the restore is still owed.
  state = refusedRestore(IDLE);
  let result = feed(state, tick(16_000, 4000));
  assert.deepEqual(names(result.actions), ['volume 24 (dip)']);
  state = feed(result.state, {
    type: 'failed',
    action: result.actions[0],
    kind: 'forbidden',
  }).state;
  assert.deepEqual(names(feed(state, { type: 'reset' }).actions), ['pause', 'volume 80 (restore)']);

  // Reset's restore refused too: the next run sends it and dips from 80.
  state = refusedRestore(IDLE);
  result = feed(state, { type: 'reset' });
  state = feed(result.state, { type: 'failed', action: result.actions[1], kind: 'server' }).state;
  result = feed(state, { type: 'play', fresh: true, playlist: PLAYLIST });
  state = feed(result.state, tick(1000)).state;
  assert.deepEqual(feed(state, tick(4900)).actions, [], 'twice the wait after a second refusal');
  result = feed(state, tick(5000));
  assert.deepEqual(names(result.actions), ['volume 80 (restore)']);
  result = feed(refusedRestore(IDLE), tick(16_000, 4000));
  assert.deepEqual(names(result.actions), ['volume 24 (dip)']);
});

// --- the device picker's waiting start ------------------------------------------

test('a start waiting in the device picker is dropped at Pause, Reset and the end', async () => {
  const routes = {
    'GET /v1/me/player': { status: 204 },
    'PUT /v1/me/player/play': NO_DEVICE,
    'PUT /v1/me/player/pause': NO_DEVICE,
    'GET /v1/me/player/devices': {
      status: 200,
      body: { devices: [{ id: 'pc', name: 'Ordenador', type: 'Computer' }] },
    },
    'PUT /v1/me/player': { status: 204 },
  };
  const stops = [
    ['pause', (s) => s.pause()],
    ['reset', (s) => s.reset()],
    ['the end', (s) => s.tick([{ type: 'routine' }], { now: 9000, leftMs: null, countIn: true })],
  ];
  for (const [name, stop] of stops) {
    const { env, panel, soundtrack, signIn } = driverRig({ ...routes });
    await signIn();
    soundtrack.play(true, PLAYLIST);
    await flush();
    assert.equal(panel.state.devices.open, true, name);
    assert.equal(panel.state.devices.pending?.body?.context_uri, 'spotify:playlist:pl1', name);
    stop(soundtrack);
    await flush();
    assert.deepEqual([panel.state.devices.open, panel.state.devices.pending], [false, null], name);
    assert.equal(env.api.seen('PUT', '/v1/me/player').length, 0, name);
  }

  // Dropped while the move to the chosen device is on its way: the start
  // does not follow it, and the device is not told to play.
  const moved = deferred();
  const { env, panel, soundtrack, signIn } = driverRig({
    ...routes,
    'PUT /v1/me/player': () => moved.promise,
  });
  await signIn();
  soundtrack.play(true, PLAYLIST);
  await flush();
  const choosing = panel.handleChooseDevice('pc');
  soundtrack.reset();
  await flush();
  moved.resolve({ status: 204 });
  await choosing;
  await flush();
  assert.deepEqual(env.api.seen('PUT', '/v1/me/player')[0].body, {
    device_ids: ['pc'],
    play: false,
  });
  assert.deepEqual(
    env.api.seen('PUT', '/v1/me/player/play').map((r) => r.query.device_id ?? null),
    [null],
    'only the first start, none on the chosen device',
  );

  // A picker the person opened is not the soundtrack's to close.
  env.api.routes['POST /v1/me/player/next'] = NO_DEVICE;
  await panel.handleNext();
  await flush();
  soundtrack.play(true, null);
  soundtrack.pause();
  await flush();
  assert.equal(panel.state.devices.open, true);
  assert.equal(panel.state.devices.pending?.path, '/v1/me/player/next');
});

test('a player of this computer: any routine resumes what it has, dips, and carries on without it', () => {
  const onPlayer = (extra = {}) =>
    here({ source: 'player', deviceId: 'org.mpris.MediaPlayer2.mpv', ...extra });
  const rows = [
    // [player, presses, what is asked]
    [
      'a routine without a playlist resumes the player; pause, play, reset',
      onPlayer(),
      (r) => {
        r.play(null);
        r.runUntil(2000);
        r.pause();
        r.play();
        r.runUntil(3000);
        r.reset();
      },
      ['0s resume', '2s pause', '2s resume', '3s pause'],
    ],
    [
      "a routine's Spotify playlist is not started on the player",
      onPlayer(),
      (r) => r.play(),
      ['0s resume'],
    ],
    ['a player already playing is left as it is', onPlayer({ playing: true }), (r) => r.play(), []],
    [
      'dips under the count-in and the finish, then back to its level',
      onPlayer(),
      (r) => {
        r.play(null);
        r.runUntil(30_000);
      },
      [
        '0s resume',
        '6s volume 24 (dip)',
        '11s volume 80 (restore)',
        '16s volume 24 (dip)',
        '20s pause',
        '20s volume 80 (restore)',
      ],
    ],
    [
      'a volume that cannot be set: said once a run, no dip',
      onPlayer({ volume: null }),
      (r) => {
        r.play(null);
        r.runUntil(30_000);
      },
      ['0s resume', '6s cannotDip', '20s pause'],
    ],
    [
      'the chosen player is not running: Play says so, the run goes on',
      onPlayer({ signedIn: false }),
      (r) => {
        r.play(null);
        r.runUntil(3000);
      },
      ['0s signedOut'],
    ],
  ];
  for (const [name, player, presses, expected] of rows) {
    const r = rig([10], { cycles: 2, player });
    presses(r);
    assert.deepEqual(r.said, expected, name);
  }

  // The player quits mid-run: said once, the run goes on; back after a pause,
  // Play resumes it.
  const r = rig([60], { player: onPlayer() });
  r.play(null);
  r.runUntil(5000);
  r.player.signedIn = false;
  r.runUntil(9000);
  r.pause();
  r.player.signedIn = true;
  r.play();
  r.runUntil(10_000);
  assert.deepEqual(r.said, ['0s resume', '6s signedOut', '9s resume']);
});

// The players of this computer as the page uses them: the list kept from the
// native side's answer and events, the choice of where the music comes from,
// the player bar's readings, and the routine's soundtrack driving a player
// through the bridge (commands and refusals as the native side gives them).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyPlayerEvent, createPlayerList, mergeListed } from '../../page/src/players/list.js';
import {
  SOURCE_KEY,
  activeSource,
  chosenPlayer,
  createMusicSource,
  readChoice,
} from '../../page/src/players/source.js';
import { refusalKind, refusalText } from '../../page/src/players/commands.js';
import { controlStates, positionMs } from '../../page/src/players/bar.js';
import { NOTE_NO_DIP, NOTE_NO_PLAYER } from '../../page/src/players/soundtrackSource.js';
import { startMusic } from '../../page/src/soundtrack/startMusic.js';
import { createAnnouncer } from '../../page/src/ground/announcer.js';
import { fakeEnv, flush, memoryStorage } from './music_fakes.mjs';

const MPV = 'org.mpris.MediaPlayer2.mpv';
const player = (extra = {}) => ({
  id: MPV,
  identity: 'mpv',
  status: 'Paused',
  title: 'tone.wav',
  artists: [],
  volume: 0.8,
  shuffle: null,
  positionUs: 0,
  positionAtMs: 0,
  lengthUs: 60_000_000,
  canControl: true,
  canPlay: true,
  canPause: true,
  canGoNext: false,
  canGoPrevious: false,
  canSeek: true,
  ...extra,
});
const rhythm = player({ id: 'org.mpris.MediaPlayer2.rhythmbox', identity: 'Rhythmbox' });

test('the source in use: chosen, remembered, or the only player when not signed in', () => {
  const second = player({ id: `${MPV}.instance42` });
  const rows = [
    // [name, choice, players, signed in, expected kind, expected player id]
    ['nothing chosen, signed out, one player', null, [rhythm], false, 'player', rhythm.id],
    ['nothing chosen, signed in, one player', null, [rhythm], true, 'spotify', undefined],
    ['nothing chosen, signed out, two players', null, [rhythm, player()], false, 'spotify'],
    ['nothing chosen, signed out, no player', null, [], false, 'spotify'],
    ['Spotify chosen, signed out, one player', { kind: 'spotify' }, [rhythm], false, 'spotify'],
    [
      'a player chosen while signed in',
      { kind: 'player', id: MPV, identity: 'mpv' },
      [rhythm, player()],
      true,
      'player',
      MPV,
    ],
    [
      'the chosen player back under another bus name',
      { kind: 'player', id: MPV, identity: 'mpv' },
      [rhythm, second],
      true,
      'player',
      second.id,
    ],
    [
      'the chosen player not running',
      { kind: 'player', id: MPV, identity: 'mpv' },
      [rhythm],
      false,
      'player',
      null,
    ],
  ];
  for (const [name, choice, players, signedIn, kind, id] of rows) {
    const active = activeSource(choice, players, signedIn);
    assert.equal(active.kind, kind, name);
    assert.equal(active.player?.id ?? (active.kind === 'player' ? null : undefined), id, name);
  }
  // Two of the same name and neither the chosen bus name: no guess.
  const two = [player({ id: `${MPV}.a` }), player({ id: `${MPV}.b` })];
  assert.equal(chosenPlayer({ kind: 'player', id: MPV, identity: 'mpv' }, two), null);
  for (const kept of ['{', '"spotify"', '{"kind":"player","id":3}', null])
    assert.equal(readChoice(memoryStorage(kept === null ? {} : { [SOURCE_KEY]: kept })), null);
});

test('the choice is kept; a remembered player not running is shown so and comes back', () => {
  const storage = memoryStorage();
  const list = { players: [rhythm, player()], ...createAnnouncer() };
  const session = { token: 'tok', ...createAnnouncer() };
  const heard = [];
  const source = createMusicSource({ storage, list, session });
  source.subscribe(() => heard.push(source.active.kind));
  assert.deepEqual(
    source.lines.map((l) => [l.key, l.chosen]),
    [
      ['spotify', true],
      [rhythm.id, false],
      [MPV, false],
    ],
  );
  source.choose(MPV);
  assert.deepEqual(JSON.parse(storage.getItem(SOURCE_KEY)), {
    kind: 'player',
    id: MPV,
    identity: 'mpv',
  });

  // A later page, mpv not running.
  const later = { players: [rhythm], ...createAnnouncer() };
  const again = createMusicSource({ storage, list: later, session });
  assert.equal(again.active.player, null);
  assert.deepEqual(again.lines.at(-1), { key: null, identity: 'mpv', chosen: true, absent: true });
  later.players = [rhythm, player({ id: `${MPV}.instance7` })];
  later.announce();
  assert.equal(again.active.player.id, `${MPV}.instance7`);
  assert.equal(
    again.lines.some((l) => l.absent),
    false,
  );
  later.players = [...later.players, player({ id: `${MPV}.instance8` })];
  assert.deepEqual(
    again.lines.map((l) => l.identity),
    [null, 'Rhythmbox', 'mpv', 'mpv (2)'],
    'two players of one name told apart',
  );
  source.choose('org.mpris.MediaPlayer2.gone');
  assert.equal(source.active.player.id, MPV, 'a player not listed cannot be chosen');
  source.choose('spotify');
  assert.deepEqual(heard, ['player', 'spotify']);
});

test('the list: answer and events in any order, keyed by bus name', async () => {
  const other = player({ id: `${MPV}.b` });
  assert.deepEqual(
    applyPlayerEvent([player()], { type: 'changed', player: player({ status: 'Playing' }) }),
    [player({ status: 'Playing' })],
  );
  assert.deepEqual(applyPlayerEvent([player(), other], { type: 'gone', player: { id: MPV } }), [
    other,
  ]);
  assert.deepEqual(applyPlayerEvent([player()], { type: 'odd', player: other }), [player()]);
  // Events before the answer are newer than it may be.
  assert.deepEqual(
    mergeListed([player({ status: 'Playing' })], [player(), other, rhythm], new Set([other.id])),
    [player({ status: 'Playing' }), rhythm],
  );

  let answer;
  const calls = [];
  const window = new EventTarget();
  const list = createPlayerList({
    invoke: (cmd) => {
      calls.push(cmd);
      return new Promise((resolve) => (answer = resolve));
    },
    window,
    console,
  });
  const send = (detail) =>
    window.dispatchEvent(Object.assign(new Event('corvane:players'), { detail }));
  send({ type: 'added', player: rhythm });
  assert.deepEqual(list.players, [], 'nothing is heard before the list starts');
  list.start();
  list.start();
  assert.deepEqual(calls, ['players_list']);
  send({ type: 'gone', player: { id: MPV } });
  answer([player()]);
  await flush();
  assert.deepEqual(list.players, []);
  send({ type: 'added', player: rhythm });
  assert.deepEqual(list.players, [rhythm]);
});

test("the bar's readings: the position runs on while playing, each control says why not", () => {
  const playing = player({ status: 'Playing', positionUs: 5_000_000, positionAtMs: 1000 });
  assert.equal(positionMs(playing, 3500), 7500);
  assert.equal(positionMs({ ...playing, status: 'Paused' }, 3500), 5000);
  assert.equal(positionMs(playing, 1_000_000), 60_000, 'never past the end');

  const can = controlStates(player({ volume: null }));
  assert.deepEqual(Object.fromEntries(Object.entries(can).map(([k, v]) => [k, v.allowed])), {
    previous: false,
    toggle: true,
    next: false,
    seek: true,
    volume: false,
    shuffle: false,
  });
  assert.equal(can.next.reason, 'Este reproductor no permite saltar a la siguiente pista');
  assert.equal(can.toggle.reason, null);
  assert.equal(controlStates(player({ status: 'Playing', canPause: false })).toggle.allowed, false);
  const none = controlStates(player({ canControl: false }));
  assert.ok(Object.values(none).every((c) => !c.allowed && c.reason));
  assert.equal(controlStates(player({ lengthUs: 0 })).seek.allowed, false, 'a stream has no end');
});

test('refusals of the native side as notes', () => {
  const rows = [
    ['player gone', 'gone', 'mpv ya no está abierto.'],
    ['call refused: cannot go next', 'refused', 'mpv no aceptó la orden: cannot go next'],
    ['read-only property: Volume', 'readOnly', 'mpv no permite cambiar esto desde Corvane.'],
    ['timed out', 'failed', 'No se pudo hablar con mpv: timed out'],
  ];
  for (const [error, kind, text] of rows) {
    assert.equal(refusalKind(error), kind);
    assert.equal(refusalText(error, 'mpv'), text);
  }
});

// The page's music part with a player on the bridge: `answers` maps a
// command to what the native side says (a function of its arguments; a
// thrown text is a refusal).
function withPlayer(players, answers = {}) {
  const env = fakeEnv();
  env.calls = [];
  env.invoke = async (cmd, args) => {
    env.calls.push([cmd, args]);
    if (cmd === 'players_list') return players;
    const answer = answers[cmd];
    if (answer) return answer(args);
    return null;
  };
  const made = startMusic({
    env,
    setSettings: () => {},
    notes: env.notes,
    storage: env.storage,
    console: env.console,
  });
  const sent = () => env.calls.filter(([cmd]) => cmd.startsWith('player_'));
  return { env, ...made, sent };
}

const tick = (soundtrack, now, leftMs, events = []) =>
  soundtrack.tick(events, { now, leftMs, countIn: true, cueMs: 0 });

test('the soundtrack on the only player: resume, dip, restore, pause, through the bridge', async () => {
  const { soundtrack, sent } = withPlayer([player()]);
  await flush();
  soundtrack.play(true, null);
  tick(soundtrack, 1000, 9000);
  tick(soundtrack, 6000, 4000);
  tick(soundtrack, 10_000, null, [{ type: 'entry' }]);
  tick(soundtrack, 11_000, 9000);
  soundtrack.pause();
  await flush();
  assert.deepEqual(sent(), [
    ['player_command', { player: MPV, action: 'play' }],
    ['player_set', { player: MPV, volume: 0.24 }],
    ['player_set', { player: MPV, volume: 0.8 }],
    ['player_command', { player: MPV, action: 'pause' }],
  ]);
  assert.equal(soundtrack.note, null);
});

test('a volume that cannot be set is said once a run; a refused restore is sent again', async () => {
  const readOnly = withPlayer([player()], {
    player_set: () => {
      throw 'read-only property: Volume';
    },
  });
  await flush();
  readOnly.soundtrack.play(true, null);
  for (const at of [6000, 16_000, 26_000]) tick(readOnly.soundtrack, at, 4000);
  await flush();
  assert.equal(readOnly.sent().filter(([cmd]) => cmd === 'player_set').length, 1);
  assert.equal(readOnly.soundtrack.note, NOTE_NO_DIP('mpv'));
  assert.deepEqual(readOnly.env.alerts, []);

  let refuse = false;
  const flaky = withPlayer([player()], {
    player_set: () => {
      if (refuse) throw 'call refused: busy';
      return null;
    },
  });
  await flush();
  flaky.soundtrack.play(true, null);
  tick(flaky.soundtrack, 6000, 4000);
  await flush();
  refuse = true;
  tick(flaky.soundtrack, 11_000, 9000);
  await flush();
  refuse = false;
  for (let at = 12_000; at <= 16_000; at += 1000) tick(flaky.soundtrack, at, 20_000);
  await flush();
  const volumes = flaky
    .sent()
    .filter(([cmd]) => cmd === 'player_set')
    .map(([, a]) => a.volume);
  assert.deepEqual(volumes, [0.24, 0.8, 0.8]);
});

test('the player quits mid-run: the run goes on with a note', async () => {
  const { env, soundtrack, music } = withPlayer([player()]);
  await flush();
  soundtrack.play(true, null);
  env.window.dispatchEvent(
    Object.assign(new Event('corvane:players'), { detail: { type: 'gone', player: { id: MPV } } }),
  );
  assert.equal(music.players.source.active.player, null);
  tick(soundtrack, 2000, 8000);
  tick(soundtrack, 3000, 7000);
  await flush();
  assert.equal(soundtrack.note, NOTE_NO_PLAYER('mpv'));
  assert.deepEqual(env.alerts, []);
});

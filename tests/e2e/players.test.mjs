// The music players on the session bus, as the page sees them: a real MPRIS
// player (mpv with its MPRIS plug-in, playing a tone) on a private bus that
// starts nothing on demand. The page lists it by its identity, drives it, hears
// of a second one appearing and of one leaving, and never sees Corvane's own
// player among them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startApp } from './lib/app.mjs';
import { startBus } from './lib/desktop_session.mjs';
import { waitFor } from './lib/wait.mjs';

const run = promisify(execFile);
const kMpv = 'org.mpris.MediaPlayer2.mpv';
const kOwn = 'org.mpris.MediaPlayer2.com.corvane.app';
const kPath = '/org/mpris/MediaPlayer2';
const kPlayerIface = 'org.mpris.MediaPlayer2.Player';

describe('the music players on the session bus', () => {
  let folder, bus, app;
  const players = [];
  const env = () => ({ ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address, HOME: folder });
  const gdbus = async (...args) => (await run('gdbus', args, { env: env() })).stdout;
  // The names on the bus; none while a call fails (the bus still starting).
  const names = () =>
    gdbus(
      'call',
      '--session',
      '--dest',
      'org.freedesktop.DBus',
      '--object-path',
      '/org/freedesktop/DBus',
      '--method',
      'org.freedesktop.DBus.ListNames',
    ).catch(() => '');
  const property = (dest, name) =>
    gdbus(
      'call',
      '--session',
      '--dest',
      dest,
      '--object-path',
      kPath,
      '--method',
      'org.freedesktop.DBus.Properties.Get',
      kPlayerIface,
      name,
    );
  // A real player nobody here wrote, with no configuration but its MPRIS plug-in.
  const startMpv = () => {
    const child = spawn(
      'mpv',
      [
        '--no-config',
        '--script=/usr/lib/mpv-mpris/mpris.so',
        '--no-video',
        '--ao=null',
        '--loop',
        '--pause',
        '--no-terminal',
        path.join(folder, 'tone.wav'),
      ],
      { env: env(), stdio: 'ignore' },
    );
    players.push(child);
    return child;
  };
  const stopMpv = async (child) => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  };
  const events = () => app.driver.executeScript('return window.__playerEvents');
  const eventFor = (type, id, check = () => true) =>
    waitFor(
      async () =>
        (await events()).find((e) => e.type === type && e.player.id === id && check(e.player)),
      15000,
      `a '${type}' event for ${id}`,
    );
  const listed = async () => {
    const answer = await app.invoke('players_list', {});
    assert.ok(answer.ok, answer.error);
    return answer.value;
  };

  before(async () => {
    folder = await mkdtemp(path.join(os.tmpdir(), 'corvane-players-'));
    await run('sox', [
      '-n',
      '-r',
      '8000',
      '-c',
      '1',
      path.join(folder, 'tone.wav'),
      'synth',
      '60',
      'sine',
      '440',
    ]);
    bus = await startBus();
    startMpv();
    await waitFor(async () => (await names()).includes(`'${kMpv}'`), 20000, 'mpv on the bus');
    app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    // Corvane's own player is on the bus before the page first asks.
    await waitFor(async () => (await names()).includes(`'${kOwn}'`), 20000, "Corvane's player");
    await app.driver.executeScript(`
      window.__playerEvents = [];
      window.__mediaEvents = [];
      window.addEventListener('corvane:players', (e) => window.__playerEvents.push(e.detail));
      window.addEventListener('corvane:media', (e) => window.__mediaEvents.push(e.detail));`);
  });

  after(async () => {
    await app?.stop();
    for (const child of players) await stopMpv(child);
    await bus?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test("lists the real player by its identity, never Corvane's own", async () => {
    const list = await listed();
    assert.deepEqual(
      list.map((p) => p.id),
      [kMpv],
    );
    const [mpv] = list;
    assert.equal(mpv.identity, 'mpv');
    assert.equal(mpv.desktopEntry, 'mpv');
    assert.equal(mpv.status, 'Paused');
    assert.equal(mpv.title, 'tone.wav');
    assert.equal(mpv.lengthUs, 60000000);
    assert.equal(mpv.canPlay, true);
    assert.equal(typeof mpv.volume, 'number');

    // Corvane's own player takes no command from the page: no loop back to the routine.
    const own = await app.invoke('player_command', { player: kOwn, action: 'playpause' });
    assert.deepEqual(own, { ok: false, error: 'player gone' });
    assert.deepEqual(await app.driver.executeScript('return window.__mediaEvents'), []);
  });

  test("play and pause from the page change the player's status on the bus", async () => {
    const status = () => property(kMpv, 'PlaybackStatus');
    assert.deepEqual(await app.invoke('player_command', { player: kMpv, action: 'play' }), {
      ok: true,
      value: null,
    });
    await waitFor(async () => (await status()).includes("'Playing'"), 15000, 'mpv playing');
    await eventFor('changed', kMpv, (p) => p.status === 'Playing');

    assert.deepEqual(await app.invoke('player_command', { player: kMpv, action: 'pause' }), {
      ok: true,
      value: null,
    });
    await waitFor(async () => (await status()).includes("'Paused'"), 15000, 'mpv paused');
    await eventFor('changed', kMpv, (p) => p.status === 'Paused');
    assert.deepEqual(await app.driver.executeScript('return window.__mediaEvents'), []);
  });

  test('the volume set from the page reads back from the player', async () => {
    assert.deepEqual(await app.invoke('player_set', { player: kMpv, volume: 0.25 }), {
      ok: true,
      value: null,
    });
    await waitFor(
      async () => /<0\.25>/.test(await property(kMpv, 'Volume')),
      15000,
      'the volume at 0.25',
    );
    await eventFor('changed', kMpv, (p) => Math.abs(p.volume - 0.25) < 1e-6);
    const wrong = await app.invoke('player_set', { player: kMpv, volume: 2 });
    assert.equal(wrong.ok, false);
    assert.match(wrong.error, /expected a number from 0 to 1/);
  });

  test('a second player appearing is offered, one quitting is gone', async () => {
    const second = startMpv();
    const id = `${kMpv}.instance${second.pid}`;
    const added = await eventFor('added', id);
    assert.equal(added.player.identity, 'mpv');
    assert.deepEqual(
      (await listed()).map((p) => p.id),
      [kMpv, id],
    );

    await stopMpv(second);
    await eventFor('gone', id);
    assert.deepEqual(
      (await listed()).map((p) => p.id),
      [kMpv],
    );
    assert.deepEqual(await app.invoke('player_command', { player: id, action: 'play' }), {
      ok: false,
      error: 'player gone',
    });
  });
});

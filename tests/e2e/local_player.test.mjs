// Music from a player on this computer in the real window: a real mpv with
// its MPRIS plug-in on a private bus (nothing installed starts on it) plays a
// 200 Hz tone into a private sound server's null sink, which is recorded. The
// player is offered by its name in the settings menu and chosen there; the
// bar shows its title; the routine's Play resumes it and Pause pauses it
// (read from the bus); at a finish its volume dips and comes back, and in
// the recording the music under the finish tone (880 Hz) is at most a third
// of its level before; the player quitting mid-run leaves the run going with
// a note; a player appearing is offered. CORVANE_SHOTS_DIR=<folder> keeps
// screenshots of the bar, in Spanish and in English.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { By } from 'selenium-webdriver';
import { startApp } from './lib/app.mjs';
import { startBus } from './lib/desktop_session.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { waitFor } from './lib/wait.mjs';

const run = promisify(execFile);
const kMpv = 'org.mpris.MediaPlayer2.mpv';
const kTitle = 'Ritmo constante';
const RATE = 16000;
const MUSIC_HZ = 200;
const FINISH_HZ = 880; // the entry's finish tone (timer/sound.js)

// The amplitude of `hz` in samples[from, to) (Goertzel), as a fraction of full scale.
function level(samples, from, to, hz) {
  const coefficient = 2 * Math.cos((2 * Math.PI * hz) / RATE);
  let s1 = 0;
  let s2 = 0;
  for (let i = Math.max(0, from); i < Math.min(to, samples.length); i += 1) {
    const s0 = samples[i] / 32768 + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const n = Math.max(1, to - from);
  return (2 * Math.sqrt(Math.max(0, s1 * s1 + s2 * s2 - coefficient * s1 * s2))) / n;
}

// The samples of a WAV file parec wrote (its data length may be left unset).
function wavSamples(buffer) {
  let offset = 12;
  while (offset + 8 <= buffer.length) {
    const id = buffer.toString('ascii', offset, offset + 4);
    const size = buffer.readUInt32LE(offset + 4);
    offset += 8;
    if (id === 'data') break;
    offset += size;
  }
  const end = buffer.length - ((buffer.length - offset) % 2);
  return new Int16Array(buffer.buffer.slice(buffer.byteOffset + offset, buffer.byteOffset + end));
}

describe('music from a player on this computer', () => {
  let folder, bus, pulse, app;
  const players = [];
  const env = () => ({
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    XDG_RUNTIME_DIR: path.join(folder, 'run'),
    PULSE_SERVER: `unix:${path.join(folder, 'run', 'pulse-native')}`,
    HOME: folder,
  });
  const property = async (name) => {
    const out = await run(
      'gdbus',
      [
        'call',
        '--session',
        '--dest',
        kMpv,
        '--object-path',
        '/org/mpris/MediaPlayer2',
        '--method',
        'org.freedesktop.DBus.Properties.Get',
        'org.mpris.MediaPlayer2.Player',
        name,
      ],
      { env: env() },
    ).catch(() => ({ stdout: '' }));
    return out.stdout;
  };
  const status = async () => /'(\w+)'/.exec(await property('PlaybackStatus'))?.[1] ?? null;
  const volume = async () => Number(/<([\d.]+)>/.exec(await property('Volume'))?.[1] ?? NaN);
  const startMpv = () => {
    const child = spawn(
      'mpv',
      [
        '--no-config',
        '--script=/usr/lib/mpv-mpris/mpris.so',
        '--no-video',
        '--ao=pulse',
        '--volume=100',
        `--force-media-title=${kTitle}`,
        '--loop',
        '--pause',
        '--no-terminal',
        path.join(folder, 'music.wav'),
      ],
      { env: env(), stdio: 'ignore' },
    );
    players.push(child);
    return child;
  };
  const stopChild = async (child) => {
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  };
  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const click = (css) =>
    js(
      `document.querySelector(arguments[0]).dispatchEvent(new MouseEvent('click', { bubbles: true }))`,
      css,
    );
  const sourceLines = () =>
    js(`return [...document.querySelectorAll('.music-source-line')]
      .map((b) => [b.textContent, b.getAttribute('aria-pressed'), b.disabled])`);
  const notes = (title) =>
    js(
      `return [...document.querySelectorAll('.page-note')]
        .filter((n) => n.querySelector('.page-note-title').textContent === arguments[0])
        .map((n) => n.querySelector('p').textContent)`,
      title,
    );
  const timeShown = () => js('return document.querySelector(".time").textContent');
  const noAlert = async () => {
    const alert = await app.driver
      .switchTo()
      .alert()
      .catch(() => null);
    assert.equal(alert, null, 'no modal box');
  };
  // The X screen as a person sees it, with the bar raised (its focus inside).
  const shot = async (name) => {
    if (!process.env.CORVANE_SHOTS_DIR) return;
    await mkdir(process.env.CORVANE_SHOTS_DIR, { recursive: true });
    await js(`document.querySelector('.player-local .btn-spotify').focus()`);
    await waitFor(
      () =>
        js(`return document.querySelector('.player-local').getBoundingClientRect().bottom
        <= window.innerHeight + 1`),
      5000,
      'the bar raised',
    );
    execFileSync('import', ['-window', 'root', path.join(process.env.CORVANE_SHOTS_DIR, name)]);
  };

  before(async () => {
    folder = await mkdtemp(path.join(os.tmpdir(), 'corvane-local-player-'));
    await mkdir(path.join(folder, 'run'), { mode: 0o700 });
    await run('sox', [
      '-n',
      '-r',
      String(RATE),
      '-c',
      '1',
      path.join(folder, 'music.wav'),
      'synth',
      '120',
      'sine',
      String(MUSIC_HZ),
      'vol',
      '0.5',
    ]);
    bus = await startBus();
    const runtime = path.join(folder, 'run');
    pulse = spawn(
      'pulseaudio',
      [
        '--daemonize=no',
        '--exit-idle-time=-1',
        '-n',
        '--use-pid-file=no',
        '--disable-shm=yes',
        '--load=module-null-sink sink_name=rec',
        `--load=module-native-protocol-unix auth-anonymous=1 socket=${runtime}/pulse-native`,
      ],
      { env: env(), stdio: 'ignore' },
    );
    await waitFor(
      () =>
        run('pactl', ['info'], { env: env() }).then(
          () => true,
          () => false,
        ),
      20000,
      'the sound server',
    );
    await run('pactl', ['set-default-sink', 'rec'], { env: env() });
    startMpv();
    await waitFor(async () => (await status()) === 'Paused', 20000, 'mpv on the bus');
    app = await startApp({
      env: { DBUS_SESSION_BUS_ADDRESS: bus.address, PULSE_SERVER: env().PULSE_SERVER },
    });
    // A catalogue item to build the routine from; tones only, no spoken coach
    // (a voice has sound in the music's band too).
    await app.invoke('create_file_list', { text: 'Serie', nameFile: 'list.txt' });
    await js(`localStorage.setItem('corvane.voice', JSON.stringify({ mode: 'tonos' }))`);
    await app.driver.navigate().refresh();
  });

  after(async () => {
    await app?.stop();
    for (const child of players) await stopChild(child);
    await stopChild(pulse);
    await bus?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('offered by its name in the settings menu, chosen there; the bar shows its title', async () => {
    await waitFor(() => js('return !!document.getElementById("setting-icon")'), 15000, 'gear');
    await click('#setting-icon');
    const lines = await waitFor(
      async () => {
        const all = await sourceLines();
        return all.some(([text]) => text === 'Música: mpv') && all;
      },
      15000,
      'mpv in the menu',
    );
    assert.deepEqual(
      lines.map(([text]) => text),
      ['Música: Spotify', 'Música: mpv'],
    );
    await app.driver.findElement(By.xpath("//button[text()='Música: mpv']")).click();
    await waitFor(
      async () => JSON.parse(await js('return localStorage.getItem("corvane.musicSource")')),
      5000,
      'the choice kept',
    ).then((kept) => assert.deepEqual(kept, { kind: 'player', id: kMpv, identity: 'mpv' }));
    assert.deepEqual((await sourceLines())[1], ['Música: mpv', 'true', false]);
    const title = await waitFor(
      () => js(`return document.querySelector('.player-local .track-name')?.textContent`),
      15000,
      'the bar',
    );
    assert.equal(title, kTitle);
    // Each control as the player allows it; one it does not is drawn so, with the reason.
    const [listed] = await app.invoke('players_list', {}).then((a) => a.value);
    const next =
      await js(`const b = document.querySelector('.player-local [aria-label="Siguiente"]');
      return [b.getAttribute('aria-disabled'), b.title]`);
    assert.deepEqual(
      next,
      listed.canGoNext
        ? [null, '']
        : ['true', 'Este reproductor no permite saltar a la siguiente pista'],
    );
    await shot('player-bar-es.png');
    await click('#setting-icon');
  });

  test('Play resumes it, Pause pauses it; at a finish its volume dips under the tone and comes back', async (t) => {
    // Every request to Corvane's own media controls, which none of this may make.
    await js(`window.__mediaEvents = [];
      window.addEventListener('corvane:media', (e) => window.__mediaEvents.push(e.detail));`);
    await setUpRoutine(
      app.driver,
      [
        [0, 12],
        [0, 30],
      ],
      1,
    );
    const recording = path.join(folder, 'run.wav');
    const recorder = spawn(
      'parec',
      [
        '-d',
        'rec.monitor',
        '--file-format=wav',
        '--format=s16le',
        `--rate=${RATE}`,
        '--channels=1',
        recording,
      ],
      { env: env(), stdio: 'ignore' },
    );
    try {
      await click('#btn-play');
      await waitFor(async () => (await status()) === 'Playing', 15000, 'mpv playing');
      const dipped = await waitFor(
        async () => {
          const v = await volume();
          return v < 0.9 && v;
        },
        20000,
        'the volume down',
      );
      assert.ok(dipped <= 0.31, `dipped to ${dipped}`);
      await waitFor(async () => (await volume()) === 1, 15000, 'the volume back');
      const finishedAt = await timeShown();
      await click('#btn-play');
      await waitFor(async () => (await status()) === 'Paused', 15000, 'mpv paused');
      t.diagnostic(`paused at ${finishedAt}`);
    } finally {
      const stopped = new Promise((r) => recorder.once('exit', r));
      recorder.kill('SIGINT');
      await stopped;
    }
    const samples = wavSamples(await readFile(recording));
    // The music's level in 100 ms steps; the dip is where it first falls to
    // half of its level at the start.
    const step = RATE / 10;
    const music = (i, n) => level(samples, i, i + n, MUSIC_HZ);
    let start = 0;
    while (start + step <= samples.length && music(start, step) < 0.01) start += step;
    const playing = music(start + step, step);
    let dip = start + step;
    while (dip + step <= samples.length && music(dip, step) > playing / 2) dip += step;
    assert.ok(dip + step <= samples.length, 'the dip heard');
    // The finish tone after it: the first 60 ms where 880 Hz stands out in
    // every 20 ms window, well above a neighbouring frequency (a click is
    // heard on both); it fades from its start, so its loudest part is short.
    const win = RATE / 50;
    const tone = (i) =>
      level(samples, i, i + win, FINISH_HZ) > 0.02 &&
      level(samples, i, i + win, FINISH_HZ) > 4 * level(samples, i, i + win, 1200);
    let onset = -1;
    for (let i = dip; i + 3 * win <= samples.length && onset < 0; i += win) {
      if ([0, 1, 2].every((k) => tone(i + k * win))) onset = i;
    }
    if (process.env.CORVANE_KEEP_RECORDING)
      await copyFile(recording, process.env.CORVANE_KEEP_RECORDING);
    assert.ok(onset > 0, 'the finish tone heard');
    const under = music(onset, Math.round(0.16 * RATE));
    const before = music(dip - RATE, RATE / 2);
    t.diagnostic(
      `music ${before.toFixed(4)} before, ${under.toFixed(4)} under the finish tone ` +
        `(${((onset - dip) / RATE).toFixed(2)} s after the dip)`,
    );
    assert.ok(before > 0.01, 'the music is heard before');
    assert.ok(under <= before / 3, `${under} under the tone against ${before} before`);
    await click('#btn-reset');
    assert.deepEqual(await js('return window.__mediaEvents'), [], 'no media key came back');
  });

  test('the player quitting mid-run leaves the run going, with a note; it comes back when it appears', async () => {
    await click('#btn-play');
    await waitFor(async () => (await status()) === 'Playing', 15000, 'mpv playing');
    await stopChild(players[0]);
    const said = await waitFor(
      async () => (await notes('Música de la rutina'))[0],
      15000,
      'the note',
    );
    assert.equal(said, 'mpv no está abierto: la rutina sigue sin música.');
    const shown = await timeShown();
    await waitFor(async () => (await timeShown()) !== shown, 5000, 'the timer going on');
    await noAlert();
    await click('#setting-icon');
    await waitFor(
      async () =>
        (await sourceLines()).some(
          ([text, pressed, disabled]) =>
            text === 'Música: mpv (no está abierto)' && pressed === 'true' && disabled,
        ),
      15000,
      'mpv shown as not open',
    );
    await click('#btn-reset');

    startMpv();
    await waitFor(
      async () => {
        const lines = await sourceLines();
        return lines.length === 2 && lines[1][0] === 'Música: mpv' && lines[1][1] === 'true';
      },
      20000,
      'mpv back, chosen again',
    );
    // A second player appearing is offered beside it.
    startMpv();
    await waitFor(
      async () =>
        (await sourceLines()).map(([text]) => text).join() ===
        'Música: Spotify,Música: mpv,Música: mpv (2)',
      20000,
      'the second player in the menu',
    );
    await click('#setting-icon');
  });

  test('the bar in English', { skip: !process.env.CORVANE_SHOTS_DIR }, async () => {
    // One player running and nothing chosen in a new window: used without asking.
    await stopChild(players[2]);
    await app.stop();
    app = await startApp({
      env: {
        DBUS_SESSION_BUS_ADDRESS: bus.address,
        PULSE_SERVER: env().PULSE_SERVER,
        LANGUAGE: '',
        LC_ALL: '',
        LC_MESSAGES: '',
        LANG: 'en_US.UTF-8',
      },
    });
    await waitFor(
      () => js(`return document.querySelector('.player-local .track-name')?.textContent`),
      15000,
      'the bar',
    );
    await click('#setting-icon');
    await waitFor(async () => (await sourceLines()).length === 2, 15000, 'the menu');
    await shot('player-bar-en.png');
  });
});

// The routine's soundtrack in the real window, against the fake Web API: a
// playlist chosen for a saved routine in "Rutinas", Play starting it, Pause
// and Play, the volume dipping under the count-in and finish tones and going
// back, the routine's end pausing it, a refusal told in the window's notes
// while the timer runs on (the poll's too, never a box), a routine without
// music asking nothing, and a machine that sleeps mid-run (the desktop's
// "corvane:sleep" event): paused, the music too, and told on waking. The delay
// from the click on Play to the fake's play request is printed (a figure, not
// a check).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { sleep, waitFor } from './lib/wait.mjs';
import { TOKEN, startFakeSpotify, track } from './lib/fake_spotify.mjs';

const entry = (name, seconds) => ({ name, minutes: '0', seconds: String(seconds) });
// With count-in the music goes down 4 s before each finish: at 2 s and 12 s
// of the stopwatch, and back at 7 s and at the end.
const LEGS = { entries: [entry('Sentadillas', 6), entry('Plancha', 10)], cycles: 1, countIn: true };
const SHORT = { entries: [entry('Saltos', 3)], cycles: 1, countIn: true };
const PC = { id: 'this-pc', name: os.hostname(), type: 'Computer', volume_percent: 80 };
const PHONE = { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 60 };

describe('routine soundtrack', () => {
  let fake;
  let app;
  let routinesFile;

  const run = (script, ...args) => app.driver.executeScript(script, ...args);
  const find = (css) =>
    waitFor(async () => (await app.driver.findElements(By.css(css)))[0], 5000, css);
  const click = async (css) => (await find(css)).click();
  const commands = () => fake.commands().map((c) => c.command);
  // The texts of the window's notes under `title`.
  const notes = (title) =>
    run(
      `return [...document.querySelectorAll('.page-note')]
        .filter((n) => n.querySelector('.page-note-title').textContent === arguments[0])
        .map((n) => n.querySelector('p').textContent)`,
      title,
    );
  const noAlert = async () => {
    const alert = await app.driver
      .switchTo()
      .alert()
      .catch(() => null);
    assert.equal(alert, null, 'no modal box');
  };
  const timeShown = () => run('return document.querySelector(".time").textContent');
  // Epoch time of the page's performance clock, for the timer log's records.
  const finishes = async () =>
    run(`return (window.corvaneTimerLog?.records ?? [])
      .filter((r) => r.type === 'entry')
      .map((r) => performance.timeOrigin + r.perfNow)`);

  // Signs in with a stored token, and waits for the first poll, which tells
  // the page which device plays.
  async function signedIn() {
    await run(
      `localStorage.setItem('spotify_token_data', arguments[0]); location.reload();`,
      JSON.stringify({ access_token: TOKEN, expires_at: Date.now() + 3_600_000 }),
    );
    await waitFor(
      () => run('return !!document.getElementById("btn-play")').catch(() => false),
      15000,
      'the page after reload',
    );
    fake.clear();
    await waitFor(() => fake.seen('GET', '/v1/me/player').length > 0, 15000, 'the first poll');
  }

  async function loadRoutine(name) {
    await click('.btn-routines');
    await click(`button[aria-label="Cargar ${name}"]`);
    await waitFor(
      async () => (await run('return document.querySelectorAll(".item-draggabled").length')) > 0,
      15000,
      'the loaded board',
    );
  }

  // Clicks Play and answers the click's time (epoch ms, the page's clock).
  async function pressPlay() {
    return run(`const button = document.getElementById('btn-play');
      let at = null;
      button.addEventListener('click', () => { at = performance.timeOrigin + performance.now(); },
        { capture: true, once: true });
      button.click();
      return at;`);
  }

  before(async () => {
    fake = await startFakeSpotify();
    fake.devices = [PC, PHONE];
    fake.playlists = [
      { id: 'pl-entreno', name: 'Entreno' },
      { id: 'pl-calma', name: 'Calma' },
    ];
    fake.items.set('pl-entreno', [
      { item: track('t1', 'Primera') },
      { item: track('t2', 'Segunda') },
    ]);
    fake.play(track('t9', 'Otra'), { device: PC, playing: false });
    const dirs = await makeDirs();
    routinesFile = path.join(dirs.data, 'com.corvane.app', 'routines.json');
    await mkdir(path.dirname(routinesFile), { recursive: true, mode: 0o700 });
    await writeFile(
      routinesFile,
      JSON.stringify({
        version: 1,
        board: null,
        routines: [
          { name: 'Piernas', ...LEGS },
          { name: 'Corto', ...SHORT },
        ],
      }),
    );
    app = await startApp({ dirs, env: fake.env });
    await signedIn();
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('Rutinas: a playlist of the account for a saved routine, kept in the file; the dip setting', async () => {
    await click('.btn-routines');
    const select = await find('#routine-music-Piernas');
    await waitFor(
      async () =>
        (await run('return [...arguments[0].options].map((o) => o.textContent)', select)).join() ===
        'Sin música,Entreno,Calma',
      15000,
      'the playlists in the picker',
    );
    await (await select.findElement(By.css('option[value="pl-entreno"]'))).click();
    await waitFor(
      async () => {
        const kept = JSON.parse(await readFile(routinesFile, 'utf8'));
        return kept.routines[0].playlist?.id === 'pl-entreno' && kept;
      },
      15000,
      'the playlist in routines.json',
    ).then((kept) => {
      assert.deepEqual(kept.routines[0].playlist, { id: 'pl-entreno', name: 'Entreno' });
      assert.equal('playlist' in kept.routines[1], false);
    });

    // The music goes down to 50 % of its volume: typed, then Enter, which
    // must not try to save a routine (an empty name would alert).
    const percent = await find('#dip-percent');
    await percent.sendKeys(Key.END, Key.BACK_SPACE, Key.BACK_SPACE);
    await percent.sendKeys('50');
    await percent.sendKeys(Key.ENTER);
    await waitFor(
      async () =>
        (await run('return localStorage.getItem("corvane.musicDip")')) ===
        '{"percent":50,"floor":10}',
      15000,
      'the dip setting kept',
    );
    const alert = await app.driver
      .switchTo()
      .alert()
      .catch(() => null);
    assert.equal(alert, null);
    await app.driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  });

  test('Play starts the playlist, Pause pauses, Play resumes; the volume dips and comes back; the end pauses', async (t) => {
    await loadRoutine('Piernas');
    fake.clear();
    const clickedAt = await pressPlay();
    const start = await waitFor(
      () => fake.seen('PUT', '/v1/me/player/play')[0],
      15000,
      'the start',
    );
    assert.deepEqual(start.body, { context_uri: 'spotify:playlist:pl-entreno' });
    t.diagnostic(`click on Play to the play request: ${Math.round(start.at - clickedAt)} ms`);

    // First entry: down 4 s before its finish (a second before the first
    // beep), back a second after it.
    await waitFor(
      () => fake.seen('PUT', '/v1/me/player/volume').length >= 2,
      15000,
      'dip and restore',
    );
    const [dip, restore] = fake.seen('PUT', '/v1/me/player/volume');
    assert.deepEqual(dip.query, { volume_percent: '40', device_id: PC.id });
    assert.deepEqual(restore.query, { volume_percent: '80', device_id: PC.id });
    const [finish] = await finishes();
    t.diagnostic(
      `dip ${Math.round(dip.at - finish)} ms and restore ${Math.round(restore.at - finish)} ms from the finish`,
    );
    assert.ok(
      dip.at > finish - 4500 && dip.at < finish - 3000,
      'the dip comes before the first beep',
    );
    assert.ok(restore.at > finish + 700, 'the restore comes after the finish tone');

    await click('#btn-play'); // Pause
    await waitFor(() => commands().includes('pause'), 15000, 'the pause');
    await sleep(1500);
    await click('#btn-play'); // Play
    await waitFor(() => fake.seen('PUT', '/v1/me/player/play').length === 2, 15000, 'the resume');
    assert.equal(fake.seen('PUT', '/v1/me/player/play')[1].body, null);

    // The second entry dips again; the routine's end pauses, then puts the volume back.
    await waitFor(
      async () =>
        (await run(
          'return (document.getElementById("btn-play").getAttribute("aria-disabled") === "true")',
        )) === true,
      15000,
      'the end of the routine',
    );
    await waitFor(() => commands().length >= 8, 15000, 'the last commands');
    assert.deepEqual(
      fake.commands().map((c) => `${c.command} ${c.query.volume_percent ?? ''}`.trim()),
      ['play', 'volume 40', 'volume 80', 'pause', 'play', 'volume 40', 'pause', 'volume 80'],
    );
    await click('#btn-reset');
    await sleep(500);
    assert.equal(commands().length, 8, 'Reset after the end asks nothing');
  });

  test('a refused start and a refused poll are notes, and the timer runs on; a routine without music asks nothing', async () => {
    fake.clear();
    fake.once('PUT', '/v1/me/player/play', {
      status: 403,
      body: { error: { status: 403, message: 'Premium required', reason: 'PREMIUM_REQUIRED' } },
    });
    await pressPlay();
    const [note] = await waitFor(
      async () => {
        const list = await notes('Música de la rutina');
        return list.length > 0 && list;
      },
      5000,
      'the music note',
    );
    assert.match(note, /Spotify Premium/);
    await noAlert();
    // The poll, in the background, is refused while the routine runs.
    const unregistered = {
      status: 403,
      body: {
        error: {
          status: 403,
          message:
            'Check settings on developer.spotify.com/dashboard, the user may not be registered.',
        },
      },
    };
    for (let i = 0; i < 3; i += 1) fake.once('GET', '/v1/me/player', unregistered);
    await waitFor(
      async () => (await notes('Aviso')).some((text) => /User Management/.test(text)),
      10000,
      'the poll refusal as a note',
    );
    await noAlert();
    const shown = await timeShown();
    await sleep(1200);
    assert.notEqual(await timeShown(), shown, 'the timer runs on');
    await click('#btn-reset');
    await sleep(500);
    assert.deepEqual(commands(), ['play'], 'nothing plays: no pause, no dip');

    await loadRoutine('Corto');
    fake.clear();
    await pressPlay();
    await waitFor(
      async () =>
        (await run(
          'return (document.getElementById("btn-play").getAttribute("aria-disabled") === "true")',
        )) === true,
      15000,
      'the end of the short routine',
    );
    await click('#btn-reset');
    await sleep(500);
    assert.deepEqual(commands(), []);
    assert.deepEqual(await notes('Música de la rutina'), [], 'a new run clears the music note');
  });

  test('a machine that sleeps mid-run: paused with its music, told on waking, no box', async () => {
    await loadRoutine('Piernas');
    fake.play(track('t9', 'Otra'), { device: PC, playing: false });
    fake.clear();
    await pressPlay();
    await waitFor(() => commands().includes('play'), 15000, 'the start');
    await sleep(1000);
    const sleepEvent = (sleeping) =>
      run(
        `window.dispatchEvent(new CustomEvent('corvane:sleep', { detail: { sleeping: arguments[0] } }))`,
        sleeping,
      );
    await sleepEvent(true);
    await waitFor(
      async () => (await run('return document.getElementById("btn-play").textContent')) === 'Play',
      5000,
      'the routine paused',
    );
    await waitFor(() => commands().includes('pause'), 15000, 'the music paused');
    const frozen = await timeShown();
    assert.deepEqual(await notes('Rutina en pausa'), [], 'said on waking, not before');
    await sleep(1500);
    assert.equal(await timeShown(), frozen, 'no time counted while asleep');
    await sleepEvent(false);
    const [said] = await waitFor(
      async () => {
        const list = await notes('Rutina en pausa');
        return list.length > 0 && list;
      },
      5000,
      'the note on waking',
    );
    assert.match(
      said,
      /^El equipo se suspendió durante la rutina: quedó en pausa en Sentadillas 0:0[1-6]\.$/,
    );
    await noAlert();
    // Play goes on from where it stopped.
    await click('#btn-play');
    await sleep(1200);
    assert.notEqual(await timeShown(), frozen);
    await click('#btn-reset');
  });

  test('the picker and the note in both colour schemes', async () => {
    await app.quit(); // one instance at a time on the same data folder
    for (const theme of ['Adwaita', 'Adwaita:dark']) {
      app = await startApp({ env: { ...fake.env, GTK_THEME: theme }, dirs: app.dirs });
      try {
        await waitFor(() => run('return !!document.getElementById("btn-play")'), 15000, 'the page');
        await loadRoutine('Piernas');
        fake.once('PUT', '/v1/me/player/play', {
          status: 403,
          body: { error: { status: 403, message: 'Premium required', reason: 'PREMIUM_REQUIRED' } },
        });
        await pressPlay();
        await find('.page-note p');
        await click('#btn-play'); // Pause: the picture holds still
        const shoot = (name) => {
          if (!process.env.CORVANE_SCREENSHOTS) return;
          const file = `soundtrack-${name}-${theme.replace(':', '-')}.png`;
          execFileSync('import', [
            '-window',
            'root',
            path.join(process.env.CORVANE_SCREENSHOTS, file),
          ]);
        };
        shoot('note');
        await click('.btn-routines');
        await waitFor(
          async () =>
            (await run(
              'return document.querySelectorAll("#routine-music-Piernas option").length',
            )) === 3,
          15000,
          'the playlists',
        );
        const look = await run(`const style = (css) => {
            const s = getComputedStyle(document.querySelector(css));
            return [s.color, s.backgroundColor];
          };
          return { select: style('#routine-music-Piernas'), note: style('.page-note') };`);
        assert.notEqual(look.select[0], look.select[1]);
        assert.notEqual(look.note[0], look.note[1]);
        shoot('dialog');
        await app.driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
        await click('#btn-reset');
      } finally {
        await app.quit();
      }
    }
  });
});

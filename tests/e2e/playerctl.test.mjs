// The routine's media player as a real desktop client sees it: Debian's
// playerctl, the command a key binding or a panel runs, on a private session
// bus that can start nothing on demand (playerctl's own playerctld service,
// installed beside it, must not come up and stand between them). playerctl
// skips a player whose capabilities say it cannot be played; each command
// below must reach Corvane's player, during a run too.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeDirs, startApp } from './lib/app.mjs';
import { startBus } from './lib/desktop_session.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { waitFor } from './lib/wait.mjs';

const run = promisify(execFile);
const kRunning = 'rgb(255, 159, 107)';

describe('playerctl drives the routine', () => {
  let bus, app;
  // playerctl with `args` on the private bus: { ok, out } (its standard output
  // and error together, trimmed), never a throw for a refusal.
  const playerctl = async (...args) => {
    try {
      const { stdout, stderr } = await run('playerctl', args, {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
      });
      return { ok: true, out: (stdout + stderr).trim() };
    } catch (error) {
      return { ok: false, out: `${error.stdout ?? ''}${error.stderr ?? ''}`.trim() };
    }
  };
  // A command that must be handled, as the desktop's key binding runs it.
  const must = async (...args) => {
    const answer = await playerctl(...args);
    assert.ok(answer.ok, `playerctl ${args.join(' ')}: ${answer.out}`);
    return answer.out;
  };
  const cardBorders = () =>
    app.driver.executeScript(
      "return [...document.querySelectorAll('.item-draggabled')].map((c) => getComputedStyle(c).borderTopColor)",
    );

  before(async () => {
    bus = await startBus();
    const dirs = await makeDirs();
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'list.txt'), 'Plancha');
    app = await startApp({ dirs, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });

  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  test('list, status, metadata, play-pause, next and stop reach the player in and out of a run', async () => {
    await setUpRoutine(
      app.driver,
      [
        [0, 40],
        [0, 40],
      ],
      1,
    );
    await waitFor(
      async () => (await playerctl('--list-all')).out === 'com.corvane.app',
      20000,
      'Corvane, alone, in the list of players',
    );
    await waitFor(async () => (await must('status')) === 'Stopped', 10000, 'Stopped');
    assert.equal(await must('metadata', 'title'), 'Plancha');

    await must('play-pause');
    await waitFor(async () => (await cardBorders())[0] === kRunning, 10000, 'the first entry');
    await waitFor(async () => (await must('status')) === 'Playing', 10000, 'Playing');
    // What a panel shows while the routine plays.
    assert.equal(await must('metadata', 'title'), 'Plancha');
    assert.equal(await must('metadata', 'album'), 'Sin nombre');
    const firstTrack = await must('metadata', 'mpris:trackid');

    await must('next');
    await waitFor(async () => (await cardBorders())[1] === kRunning, 10000, 'the second entry');
    await waitFor(
      async () => (await must('metadata', 'mpris:trackid')) !== firstTrack,
      10000,
      'a new track for the second entry',
    );
    assert.equal(await must('status'), 'Playing');

    await must('play-pause');
    await waitFor(async () => (await must('status')) === 'Paused', 10000, 'Paused');
    assert.equal(
      await app.driver.executeScript("return document.getElementById('btn-play').textContent"),
      'Play',
    );
    assert.equal(await must('metadata', 'title'), 'Plancha');

    await must('stop');
    await waitFor(
      async () => (await cardBorders()).every((c) => c !== kRunning),
      10000,
      'the run reset',
    );
    await waitFor(async () => (await must('status')) === 'Stopped', 10000, 'Stopped again');
    // Nothing was started on demand beside it.
    assert.equal((await playerctl('--list-all')).out, 'com.corvane.app');
  });
});

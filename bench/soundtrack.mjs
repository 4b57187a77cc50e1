// Prints how soon a routine's music starts after Play, and when the volume
// dip and its restore reach the Web API around an entry's finish, against the
// fake Web API of the end-to-end tests. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/soundtrack.mjs build/corvane [runs]
// Each run: Play on a saved routine with a playlist (two entries of 6 s,
// count-in on, the music on this computer), until the end pauses it, then
// Reset. Runs alternate between a playlist that must be started and one that
// is already the account's paused playback (resumed). The second half of the
// runs unmaps the window right after Play, so the page is hidden.
// Figures (ms):
// - click on Play (a capture-phase listener in the page) to the play request's
//   arrival at the fake;
// - the first entry's dip: its arrival before the first count-in beep is due
//   (finish − 3 s);
// - its restore: the arrival after the finish (the timer's own record of it).
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { makeDirs, startApp } from '../tests/e2e/lib/app.mjs';
import { TOKEN, startFakeSpotify, track } from '../tests/e2e/lib/fake_spotify.mjs';
import { sleep, spread, waitFor } from './lib/measure.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const runs = Number(process.argv[3] ?? 10);

const fake = await startFakeSpotify();
const pc = { id: 'this-pc', name: os.hostname(), type: 'Computer', volume_percent: 80 };
fake.devices = [pc];
fake.items.set('pl-entreno', [{ item: track('t1', 'Primera') }]);
fake.play(track('t0', 'Otra'), { device: pc, playing: false });

const dirs = await makeDirs();
const file = path.join(dirs.data, 'com.corvane.app', 'routines.json');
await mkdir(path.dirname(file), { recursive: true, mode: 0o700 });
const legs = {
  entries: [
    { name: 'Sentadillas', minutes: '0', seconds: '6' },
    { name: 'Plancha', minutes: '0', seconds: '6' },
  ],
  cycles: 1,
  countIn: true,
};
await writeFile(
  file,
  JSON.stringify({
    version: 1,
    board: legs,
    routines: [{ name: 'Piernas', ...legs, playlist: { id: 'pl-entreno', name: 'Entreno' } }],
  }),
);

const app = await startApp({ dirs, env: fake.env });
const run = (script, ...args) => app.driver.executeScript(script, ...args);
const figures = { start: [], resume: [], dipBeforeBeep: [], restoreAfterFinish: [] };
const hiddenFigures = { start: [], resume: [], dipBeforeBeep: [], restoreAfterFinish: [] };
try {
  await run(
    `localStorage.setItem('spotify_token_data', JSON.stringify({ access_token: arguments[0], expires_at: Date.now() + 3600000 }));
    location.reload();`,
    TOKEN,
  );
  await waitFor(
    () => run('return !!document.getElementById("btn-play")').catch(() => false),
    20000,
    'page',
  );
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Corvane$'])
    .toString()
    .trim()
    .split('\n')[0];

  for (let i = 0; i < runs; i++) {
    const hidden = i >= runs / 2;
    const kind = i % 2 === 0 ? 'start' : 'resume';
    if (kind === 'start') fake.playback.context = null;
    fake.clear();
    // The page must have polled the playback once since the fake changed.
    await waitFor(() => fake.seen('GET', '/v1/me/player').length > 0, 20000, 'a poll');
    await run(`window.__clickedAt = null;
      document.getElementById('btn-play').addEventListener('click',
        () => { window.__clickedAt = performance.timeOrigin + performance.now(); },
        { capture: true, once: true });`);
    await (await app.driver.findElement({ css: '#btn-play' })).click();
    if (hidden) execFileSync('xdotool', ['windowunmap', '--sync', window]);
    const clickedAt = await run('return window.__clickedAt');
    const play = await waitFor(() => fake.seen('PUT', '/v1/me/player/play')[0], 20000, 'play');
    if ((play.body === null) !== (kind === 'resume')) throw new Error(`expected a ${kind}`);
    const into = hidden ? hiddenFigures : figures;
    into[kind].push(play.at - clickedAt);
    await waitFor(() => fake.seen('PUT', '/v1/me/player/pause').length > 0, 20000, 'the end');
    await waitFor(
      () => fake.seen('PUT', '/v1/me/player/volume').length >= 4,
      20000,
      'the restores',
    );
    if (hidden) execFileSync('xdotool', ['windowmap', '--sync', window]);
    const finish =
      await run(`const r = window.corvaneTimerLog.records.filter((e) => e.type === 'entry');
      return performance.timeOrigin + r[r.length - 2].perfNow;`);
    const [dip, restore] = fake.seen('PUT', '/v1/me/player/volume');
    into.dipBeforeBeep.push(finish - 3000 - dip.at);
    into.restoreAfterFinish.push(restore.at - finish);
    await (await app.driver.findElement({ css: '#btn-reset' })).click();
    await sleep(300);
  }
} finally {
  await app.stop();
  await fake.close();
}

const stats = (values) => (values.length ? `${spread(values)} (${values.length} runs)` : 'no runs');
for (const [label, set] of [
  ['window shown', figures],
  ['window hidden after Play', hiddenFigures],
]) {
  console.log(`${label}:`);
  console.log(`  Play click → playlist start request: ${stats(set.start)} ms`);
  console.log(`  Play click → resume request:         ${stats(set.resume)} ms`);
  console.log(`  dip request before the first beep:   ${stats(set.dipBeforeBeep)} ms`);
  console.log(`  restore request after the finish:    ${stats(set.restoreAfterFinish)} ms`);
}

// Whether the app's memory grows over a working day, compressed: a routine of
// two short entries (5 s of work, 3 s of rest: a pomodoro's work and break at
// 1/300 of their length) loops for the whole run, the music panel is signed in
// to the fake Web API of the end-to-end tests and polls it at its own pace (every
// 3 s while shown), and the window is shown for the first half and hidden
// (unmapped) for the second. Every entry's end, tone, cycle end and poll runs
// through the same code as in a real day, only more often: 20 minutes here hold
// about 150 routine cycles, 300 entry ends and 400 polls.
// Prints the PSS and RSS of the app's whole process tree once a minute, and the
// PSS's drift from its value after the first 5 minutes. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/long_run.mjs build/corvane [minutes]
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { makeDirs, startApp } from '../tests/e2e/lib/app.mjs';
import { setUpRoutine } from '../tests/e2e/lib/routine.mjs';
import { TOKEN, startFakeSpotify, track } from '../tests/e2e/lib/fake_spotify.mjs';
import { commandOf, cpuMs, memoryKiB, processTree, signInPage, sleep } from './lib/measure.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const minutes = Number(process.argv[3] ?? 20);
const settleMinutes = Math.min(5, minutes - 1);

const fake = await startFakeSpotify();
fake.devices = [
  { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true },
];
fake.play(track('t0', 'Pista 0'));
const dirs = await makeDirs();
await mkdir(path.join(dirs.data, 'com.corvane.app'), { recursive: true, mode: 0o700 });
await writeFile(path.join(dirs.data, 'com.corvane.app', 'list.txt'), 'Trabajo;Descanso');
const app = await startApp({
  dirs,
  env: { ...fake.env, CORVANE_SPOTIFY_CLIENT_ID: '0123456789abcdef0123456789abcdef' },
});
const run = (script, ...args) => app.driver.executeScript(script, ...args);

// The app's processes (WebKitWebDriver, which only waits, left out).
function tree() {
  const pids = processTree(app.process.pid, { withRoot: false }).filter(
    (pid) => !/WebKitWebDriver/.test(commandOf(pid)),
  );
  const total = { pss: 0, rss: 0, cpu: 0 };
  for (const pid of pids) {
    const memory = memoryKiB(pid);
    total.pss += memory.pss / 1024;
    total.rss += memory.rss / 1024;
    total.cpu += cpuMs(pid);
  }
  return total;
}

try {
  await signInPage(app.driver, TOKEN, 36000000);
  await setUpRoutine(
    app.driver,
    [
      [0, 5],
      [0, 3],
    ],
    999,
  );
  // Found before Play: a run puts its time left in the title.
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$'])
    .toString()
    .trim()
    .split('\n')[0];
  await run("document.getElementById('btn-play').click()");

  const curve = [];
  let previous = tree();
  const started = Date.now();
  console.log('minute | shown | PSS MiB | RSS MiB | CPU % of a core | Web API requests');
  let requests = fake.requests.length;
  for (let minute = 1; minute <= minutes; minute++) {
    const shown = minute <= minutes / 2;
    if (minute === Math.floor(minutes / 2) + 1)
      execFileSync('xdotool', ['windowunmap', '--sync', window]);
    await sleep(started + minute * 60000 - Date.now());
    const now = tree();
    const cpu = (100 * (now.cpu - previous.cpu)) / 60000;
    previous = now;
    curve.push(now.pss);
    console.log(
      `${minute} | ${shown ? 'yes' : 'no'} | ${now.pss.toFixed(1)} | ${now.rss.toFixed(1)} | ${cpu.toFixed(2)} | ${fake.requests.length - requests}`,
    );
    requests = fake.requests.length;
  }
  const reference = curve[settleMinutes - 1];
  const drift = Math.max(...curve.slice(settleMinutes).map((v) => Math.abs(v - reference)));
  const running = await run("return document.getElementById('btn-play') !== null").catch(
    () => false,
  );
  console.log(
    `PSS after ${settleMinutes} min ${reference.toFixed(1)} MiB; largest distance from it afterwards ${drift.toFixed(1)} MiB; at the end ${(curve.at(-1) - reference).toFixed(1)} MiB${running ? '' : ' (the page did not answer at the end)'}`,
  );
} finally {
  await app.stop();
  await fake.close();
}

// Whether the app's memory grows over a working day, compressed: a routine of
// two short entries (5 s of work, 3 s of rest: a pomodoro's work and break at
// 1/300 of their length) loops for the whole run (99 cycles, the most the
// field takes, last 13 minutes here: it is started again when it finishes), the music panel is signed in
// to the fake Web API of the end-to-end tests and polls it at its own pace (every
// 3 s while shown), and the window is shown for the first half and hidden
// (unmapped) for the second. Every entry's end, tone, cycle end and poll runs
// through the same code as in a real day, only more often: 20 minutes here hold
// about 150 routine cycles, 300 entry ends and 400 polls.
// Prints the PSS, RSS, USS (private memory) and private dirty memory of the app's
// whole process tree once a minute, the private dirty memory of its UI, web and
// network processes, and the drift of each from its value after the first 5
// minutes. Other WebKit programs on the machine move PSS and USS (see
// memoryKiB); RSS and the private dirty pages are the app's own. Where the
// memory changed when the window was hidden, and over the hidden half, is printed
// per process and mapping (smaps) at the end. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/long_run.mjs build/corvane [minutes]
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { makeDirs, startApp } from '../tests/e2e/lib/app.mjs';
import { setUpRoutine } from '../tests/e2e/lib/routine.mjs';
import { TOKEN, startFakeSpotify, track } from '../tests/e2e/lib/fake_spotify.mjs';
import { readFileSync } from 'node:fs';
import {
  commandOf,
  cpuMs,
  memoryKiB,
  processTree,
  signInPage,
  sleep,
  webkitProcessCount,
} from './lib/measure.mjs';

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
const appPids = () =>
  processTree(app.process.pid, { withRoot: false }).filter(
    (pid) => !/WebKitWebDriver/.test(commandOf(pid)),
  );

// Which of the app's processes this is: the UI, web or network process, or a
// sandbox helper.
function roleOf(pid) {
  const command = commandOf(pid);
  if (/^WebKitWebProc/.test(command)) return 'web';
  if (/^WebKitNetwork/.test(command)) return 'network';
  if (/^corvane/.test(command)) return 'ui';
  return 'other';
}

function tree() {
  const total = { pss: 0, rss: 0, uss: 0, dirty: 0, cpu: 0, ui: 0, web: 0, network: 0, other: 0 };
  for (const pid of appPids()) {
    const memory = memoryKiB(pid);
    total.pss += memory.pss / 1024;
    total.rss += memory.rss / 1024;
    total.uss += memory.uss / 1024;
    total.dirty += memory.dirty / 1024;
    total[roleOf(pid)] += memory.dirty / 1024;
    total.cpu += cpuMs(pid);
  }
  return total;
}

// Resident and private KiB per process role and mapping (the file, or [heap],
// [anon] and the like), from /proc/PID/smaps.
function mappings() {
  const all = new Map();
  for (const pid of appPids()) {
    let text = '';
    try {
      text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
    } catch {
      continue;
    }
    let name = '';
    for (const line of text.split('\n')) {
      const head = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/);
      if (head) {
        name = `${roleOf(pid)} ${head[1] || '[anon]'}`;
        continue;
      }
      const field = line.match(/^(Rss|Private_Clean|Private_Dirty):\s+(\d+)/);
      if (!field) continue;
      const entry = all.get(name) ?? { rss: 0, uss: 0 };
      if (field[1] === 'Rss') entry.rss += Number(field[2]);
      else entry.uss += Number(field[2]);
      all.set(name, entry);
    }
  }
  return all;
}

// The mappings whose resident size changed most between two readings.
function printChanges(label, before, after) {
  const names = new Set([...before.keys(), ...after.keys()]);
  const changes = [...names]
    .map((name) => {
      const a = before.get(name) ?? { rss: 0, uss: 0 };
      const b = after.get(name) ?? { rss: 0, uss: 0 };
      return { name, rss: (b.rss - a.rss) / 1024, uss: (b.uss - a.uss) / 1024 };
    })
    .filter((c) => Math.abs(c.rss) >= 0.5 || Math.abs(c.uss) >= 0.5)
    .sort((x, y) => Math.abs(y.rss) - Math.abs(x.rss))
    .slice(0, 12);
  console.log(`\n${label} (MiB, largest first):`);
  for (const c of changes)
    console.log(
      `  RSS ${c.rss >= 0 ? '+' : ''}${c.rss.toFixed(1)}  USS ${c.uss >= 0 ? '+' : ''}${c.uss.toFixed(1)}  ${c.name}`,
    );
  if (changes.length === 0) console.log('  none of 0.5 MiB or more');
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
  // Play again once the routine has finished (its last entry's end is logged
  // with the routine's tone); checked every 2 s, shown or hidden.
  let restarts = 0;
  let checking = Promise.resolve();
  const keepRunning = setInterval(() => {
    checking = checking.then(async () => {
      const again = await run(`
        const played = window.__benchPlayedAt ?? 0;
        const finished = (window.corvaneTimerLog?.records ?? []).some(
          (r) => r.tone === 'routine' && r.perfNow > played);
        if (!finished) return false;
        window.__benchPlayedAt = performance.now();
        document.getElementById('btn-reset').click();
        return true;`).catch(() => false);
      if (!again) return;
      // Play is enabled again once the page has drawn the reset.
      await sleep(300);
      await run("document.getElementById('btn-play').click()").catch(() => {});
      restarts++;
    });
  }, 2000);

  const curve = { pss: [], rss: [], uss: [], 'private dirty': [] };
  let previous = tree();
  const started = Date.now();
  let beforeHiding = null;
  let afterHiding = null;
  // Besides our web and network processes and the driver's WebKitWebDriver.
  console.log(`other WebKit processes on the machine at the start: ${webkitProcessCount() - 3}`);
  console.log(
    'minute | shown | PSS MiB | RSS MiB | USS MiB | private dirty MiB | of which UI · web · network | CPU % of a core | Web API requests',
  );
  let requests = fake.requests.length;
  const hideAt = Math.floor(minutes / 2) + 1;
  for (let minute = 1; minute <= minutes; minute++) {
    const shown = minute < hideAt;
    if (minute === hideAt) {
      beforeHiding = mappings();
      execFileSync('xdotool', ['windowunmap', '--sync', window]);
    }
    await sleep(started + minute * 60000 - Date.now());
    if (minute === hideAt) afterHiding = mappings();
    const now = tree();
    const cpu = (100 * (now.cpu - previous.cpu)) / 60000;
    previous = now;
    curve.pss.push(now.pss);
    curve.rss.push(now.rss);
    curve.uss.push(now.uss);
    curve['private dirty'].push(now.dirty);
    console.log(
      `${minute} | ${shown ? 'yes' : 'no'} | ${now.pss.toFixed(1)} | ${now.rss.toFixed(1)} | ${now.uss.toFixed(1)} | ${now.dirty.toFixed(1)} | ${now.ui.toFixed(1)} · ${now.web.toFixed(1)} · ${now.network.toFixed(1)} | ${cpu.toFixed(2)} | ${fake.requests.length - requests}`,
    );
    requests = fake.requests.length;
  }
  clearInterval(keepRunning);
  await checking;
  const running = await run("return document.getElementById('btn-play') !== null").catch(
    () => false,
  );
  const log = await run(
    `const records = window.corvaneTimerLog?.records ?? [];
     return { entries: records.length, hidden: records.filter((r) => r.hidden).length };`,
  ).catch(() => null);
  console.log(
    `routine started again ${restarts} time(s) after finishing; of the last ${log?.entries ?? '?'} entry ends logged, ${log?.hidden ?? '?'} while hidden`,
  );
  console.log(`other WebKit processes on the machine at the end: ${webkitProcessCount() - 3}`);
  // 10 MB, the aim's bound, in MiB.
  const bound = 1e7 / 2 ** 20;
  for (const [label, values] of Object.entries(curve)) {
    const reference = values[settleMinutes - 1];
    const later = values.slice(settleMinutes);
    const drift = Math.max(0, ...later.map((v) => Math.abs(v - reference)));
    console.log(
      `${label.length === 3 ? label.toUpperCase() : label} after ${settleMinutes} min ${reference.toFixed(1)} MiB; largest distance from it afterwards ${drift.toFixed(1)} MiB (${drift <= bound ? 'within' : 'beyond'} 10 MB); at the end ${(values.at(-1) - reference).toFixed(1)} MiB${running ? '' : ' (the page did not answer at the end)'}`,
    );
  }
  if (beforeHiding && afterHiding) {
    printChanges(
      'Hiding the window: the minute before → the minute after',
      beforeHiding,
      afterHiding,
    );
    printChanges('Hidden: the minute after hiding → the end', afterHiding, mappings());
  }
} finally {
  await app.stop();
  await fake.close();
}

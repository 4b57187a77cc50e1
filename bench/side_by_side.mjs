// Corvane beside the smallest GTK 3 + WebKitGTK window showing the same page
// (bench/side_by_side_bare.c). Run through bench/side_by_side.sh, which builds both
// and provides the X server. Prints one table: medians over the runs, and the ratio
// Corvane / bare.
//
//   node bench/side_by_side.mjs CORVANE BARE PIXEL_WATCH DIST RUNS
import { execFileSync, spawn } from 'node:child_process';
import { mkdtemp, mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { readFileSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import {
  cpuMs,
  median,
  memoryKiB,
  processTree,
  sleep,
  threadCpuMs,
  threadCpuSpent,
  threadSwitches,
  webkitProcessCount,
} from './lib/measure.mjs';

const [corvane, bare, pixelWatch, dist] = process.argv.slice(2, 6).map((p) => path.resolve(p));
const runs = Number(process.argv[6] ?? 5);
// Pixels are watched this long after the exec; memory is read at the end, once the
// page has settled (a busy machine can take several seconds to draw it).
const watchMs = Number(process.env.BENCH_WATCH_MS ?? 8000);
// The CPU of the whole tree over the first 10 s from the exec, and at rest from
// then on for BENCH_IDLE_MS (0 skips both).
const idleMs = Number(process.env.BENCH_IDLE_MS ?? 20000);
const firstMs = Math.max(10000, watchMs);
const catalogue = 'Sentadillas;Flexiones;Plancha;Burpees;Zancadas';
const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { Builder } = require('selenium-webdriver');

// A pristine profile per run: data, config and cache folders of its own, and the catalogue.
async function profile() {
  const root = await mkdtemp(path.join(os.tmpdir(), 'corvane-bench-'));
  const dirs = Object.fromEntries(
    ['home', 'data', 'config', 'cache'].map((d) => [d, path.join(root, d)]),
  );
  for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true });
  await mkdir(path.join(dirs.data, 'com.corvane.app'), { recursive: true, mode: 0o700 });
  const list = path.join(dirs.data, 'com.corvane.app', 'list.txt');
  await writeFile(list, catalogue);
  const env = {
    ...process.env,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
  };
  delete env.CORVANE_AUTOMATION;
  return { root, env, list };
}

// BENCH_CORVANE_ENV="NAME=value NAME=value" starts Corvane with extra settings (WebKit's
// WEBKIT_* variables, say), to try a change without rebuilding.
const corvaneEnv = Object.fromEntries(
  (process.env.BENCH_CORVANE_ENV ?? '')
    .split(/\s+/)
    .filter(Boolean)
    .map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]),
);

const programs = {
  corvane: { label: 'Corvane', command: () => [corvane], env: corvaneEnv },
  bare: { label: 'bare', command: (p) => [bare, dist, p.list], env: {} },
  bareSoftware: {
    label: 'bare, software drawing',
    command: (p) => [bare, dist, p.list],
    env: { BARE_SOFTWARE_DRAWING: '1' },
  },
};

// Which of a program's processes this is, by its command name: the web or network
// process, or the UI process (the tree's root) and the sandbox helpers.
function roleOf(pid, root) {
  const command = readFileSync(`/proc/${pid}/comm`, 'utf8');
  if (/^WebKitWebProc/.test(command)) return 'Web';
  if (/^WebKitNetwork/.test(command)) return 'Network';
  return pid === root ? 'Ui' : 'Other';
}

// PSS, RSS and USS (private) now, and the peak RSS each process reached (VmHWM), summed
// over the tree, and the USS of the UI, web and network processes (KiB); and the CPU time
// used so far by the UI process and by the whole tree (ms).
function memoryOf(pids) {
  const total = {
    pss: 0,
    rss: 0,
    uss: 0,
    dirty: 0,
    ussUi: 0,
    ussWeb: 0,
    ussNetwork: 0,
    ussOther: 0,
    peakRss: 0,
    processes: 0,
    cpuUi: cpuMs(pids[0]),
    cpuTree: 0,
  };
  for (const pid of pids) {
    total.cpuTree += cpuMs(pid);
    const memory = memoryKiB(pid);
    if (memory.rss === 0) continue; // gone
    total.pss += memory.pss;
    total.rss += memory.rss;
    total.uss += memory.uss;
    total.dirty += memory.dirty;
    try {
      total[`uss${roleOf(pid, pids[0])}`] += memory.uss;
    } catch {
      // gone meanwhile
    }
    total.peakRss += memory.peakRss;
    total.processes++;
  }
  return total;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

async function endTree(pid) {
  const tree = processTree(pid);
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    /* already gone */
  }
  for (let i = 0; i < 100 && tree.some(alive); i++) await sleep(50);
  for (const p of tree.filter(alive)) {
    try {
      process.kill(p, 'SIGKILL');
    } catch {
      /* gone */
    }
  }
}

// One start, measured from outside: the pixels, then the memory of the whole tree.
async function startOnce(program) {
  const p = await profile();
  const [command, ...args] = program.command(p);
  const exec = performance.now();
  const output = await new Promise((resolve, reject) => {
    const child = spawn(pixelWatch, [String(watchMs), '--', command, ...args], {
      env: { ...p.env, ...program.env },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
    });
    child.once('exit', (code) =>
      code === 0 ? resolve(text) : reject(new Error(`pixel_watch ended ${code}`)),
    );
  });
  const figures = JSON.parse(output.trim().split('\n').pop());
  if (figures.pid === undefined) throw new Error(`pixel_watch said: ${output}`);
  const memory = memoryOf(processTree(figures.pid));
  const rest = {};
  // WebKit processes of other programs on the machine: they lower our PSS.
  rest.others =
    webkitProcessCount() -
    processTree(figures.pid).filter((pid) =>
      /^WebKit/.test(readFileSync(`/proc/${pid}/comm`, 'utf8')),
    ).length;
  if (idleMs > 0) {
    const cpuOfTree = () => processTree(figures.pid).reduce((sum, pid) => sum + cpuMs(pid), 0);
    const threadsOfTree = () =>
      new Map(processTree(figures.pid).flatMap((pid) => [...threadCpuMs(pid)]));
    await sleep(exec + firstMs - performance.now());
    const switchesOfTree = () =>
      new Map(processTree(figures.pid).flatMap((pid) => [...threadSwitches(pid)]));
    const first = cpuOfTree();
    const threads = threadsOfTree();
    const switches = switchesOfTree();
    const from = performance.now();
    rest.cpuFirst = (100 * first) / (from - exec);
    await sleep(idleMs);
    const span = performance.now() - from;
    rest.cpuIdle = (100 * threadCpuSpent(threads, threadsOfTree())) / span;
    rest.wakeups = (threadCpuSpent(switches, switchesOfTree()) * 1000) / span;
    // Memory again at the end of the rest: what the web process gave back meanwhile.
    const later = memoryOf(processTree(figures.pid));
    rest.pssRest = later.pss;
    rest.ussRest = later.uss;
  }
  await endTree(figures.pid);
  await rm(p.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  return { ...figures, ...memory, ...rest };
}

// Bridge figures through WebKitWebDriver: the page runs the calls and times them itself.
async function bridgeOnce(name) {
  const p = await profile();
  const port = 4400 + Math.floor(Math.random() * 1000);
  const automationEnv = name === 'corvane' ? { CORVANE_AUTOMATION: '1' } : { BARE_AUTOMATION: '1' };
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...p.env, ...automationEnv },
    stdio: 'ignore',
  });
  try {
    for (let i = 0; i < 100; i++) {
      try {
        if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) break;
      } catch {
        /* not yet */
      }
      await sleep(100);
    }
    const [binary, ...args] = programs[name].command(p);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: name === 'corvane' ? 'Corvane' : 'Bare',
        'webkitgtk:browserOptions': { binary, args },
      })
      .build();
    try {
      await driver.wait(
        () =>
          driver.executeScript('return document.readyState === "complete" && !!window.__corvane'),
        20000,
      );
      await sleep(500);
      return await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        (async () => {
          const invoke = window.__corvane.invoke;
          for (let i = 0; i < 50; i++) await invoke('greet', { name: 'Ana' });  // warm up
          let t = performance.now();
          for (let i = 0; i < 1000; i++) await invoke('greet', { name: 'Ana' });
          const call = (performance.now() - t) / 1000;
          const storms = [];
          for (let round = 0; round < 5; round++) {
            t = performance.now();
            await Promise.all(Array.from({ length: 100 }, () => invoke('get_window_size')));
            storms.push(performance.now() - t);
          }
          let raw = NaN;
          const handler = window.webkit.messageHandlers.raw;
          if (handler) {
            for (let i = 0; i < 50; i++) await handler.postMessage('x');
            t = performance.now();
            for (let i = 0; i < 1000; i++) await handler.postMessage('{"cmd":"greet","args":{"name":"Ana"}}');
            raw = (performance.now() - t) / 1000;
          }
          storms.sort((a, b) => a - b);
          return { call, storm: storms[2], raw };
        })().then(done, (e) => done({ error: String(e) }));`);
    } finally {
      await driver.quit().catch(() => {});
    }
  } finally {
    const exited = new Promise((r) => driverProcess.once('exit', r));
    driverProcess.kill('SIGTERM');
    await exited;
    await rm(p.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

function strippedSize(file) {
  const out = path.join(os.tmpdir(), `bench-strip-${process.pid}`);
  execFileSync('strip', ['-o', out, file]);
  const size = statSync(out).size;
  execFileSync('rm', ['-f', out]);
  return size;
}

async function pageBytes(extension) {
  const folder = path.join(dist, 'assets');
  let raw = 0,
    brotli = 0;
  for (const name of await readdir(folder)) {
    if (!name.endsWith(extension)) continue;
    const bytes = await readFile(path.join(folder, name));
    raw += bytes.length;
    brotli += zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 },
    }).length;
  }
  return { raw, brotli };
}

// The JavaScript the page loads before its first drawing: the script index.html
// names and every chunk it imports statically (the rest is imported later).
async function scriptBeforeFirstDrawing() {
  const html = await readFile(path.join(dist, 'index.html'), 'utf8');
  const seen = new Set();
  const visit = async (name) => {
    if (seen.has(name)) return;
    seen.add(name);
    const text = await readFile(path.join(dist, 'assets', name), 'utf8');
    for (const m of text.matchAll(
      /(?:^|[;}\s])(?:import|export)\s*(?:[\w*{}\s,$]*?from\s*)?["']\.\/([\w.-]+\.js)["']/g,
    ))
      await visit(m[1]);
  };
  for (const m of html.matchAll(/<script[^>]*src="\/assets\/([^"]+\.js)"/g)) await visit(m[1]);
  let bytes = 0;
  for (const name of seen) bytes += statSync(path.join(dist, 'assets', name)).size;
  return { bytes, files: seen.size };
}

// A private session bus, as a desktop has: Corvane claims its name there.
const bus = await new Promise((resolve, reject) => {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  child.stdout.once('data', (d) => resolve({ child, address: String(d).trim() }));
  child.once('error', reject);
});
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;

// BENCH_PROGRAMS="corvane bare" leaves the bare program with software drawing out.
const order = (process.env.BENCH_PROGRAMS ?? 'corvane bare bareSoftware')
  .split(/\s+/)
  .filter(Boolean);
const starts = Object.fromEntries(order.map((n) => [n, []]));
// One start of each first, not counted: the files come into the page cache.
for (const name of order) await startOnce(programs[name]);
for (let run = 0; run < runs; run++) {
  // Alternate which goes first, so a slow moment of the machine does not favour one.
  const round = run % 2 ? [...order].reverse() : order;
  for (const name of round) {
    const figures = await startOnce(programs[name]);
    starts[name].push(figures);
    process.stderr.write(
      `run ${run + 1} ${programs[name].label}: mapped ${figures.mapped} ms, settled ${figures.settled} ms (stable ${figures.stable} ms), PSS ${(figures.pss / 1024).toFixed(0)} MiB, USS ${(figures.uss / 1024).toFixed(0)} MiB (UI ${(figures.ussUi / 1024).toFixed(0)}, web ${(figures.ussWeb / 1024).toFixed(0)}, network ${(figures.ussNetwork / 1024).toFixed(0)}), RSS ${(figures.rss / 1024).toFixed(0)} MiB, CPU first ${figures.cpuFirst?.toFixed(2)} %, at rest ${figures.cpuIdle?.toFixed(2)} %, other WebKit processes ${figures.others}\n`,
    );
  }
}

const bridge = { corvane: [], bare: [] };
// BENCH_BRIDGE_RUNS=0 skips the bridge figures (start-up experiments only).
const bridgeRuns = Math.min(runs, Number(process.env.BENCH_BRIDGE_RUNS ?? 5));
for (let run = 0; run < bridgeRuns; run++) {
  for (const name of run % 2 ? ['bare', 'corvane'] : ['corvane', 'bare'])
    bridge[name].push(await bridgeOnce(name));
}
bus.child.kill('SIGTERM');

const js = await pageBytes('.js');
const firstJs = await scriptBeforeFirstDrawing();
const css = await pageBytes('.css');
const pick = (name, key) => median((starts[name] ?? []).map((f) => f[key]));
const unsettled = Object.entries(starts).flatMap(([n, list]) =>
  list.filter((f) => f.stable < 400).map(() => n),
);

const rows = [];
const row = (label, a, b, c, unit, digits = 0) => rows.push({ label, a, b, c, unit, digits });
// The start-up figures: one row each, the three programs' medians.
const startRow = (label, key, unit, scale = 1) =>
  row(label, ...['corvane', 'bare', 'bareSoftware'].map((name) => pick(name, key) / scale), unit);
startRow('window mapped (first pixels)', 'mapped', 'ms');
startRow('page drawn and settled (pixels)', 'settled', 'ms');
startRow(`PSS of the process tree at ${watchMs / 1000} s`, 'pss', 'MiB', 1024);
startRow(`RSS of the process tree at ${watchMs / 1000} s`, 'rss', 'MiB', 1024);
startRow(`USS (private) of the process tree at ${watchMs / 1000} s`, 'uss', 'MiB', 1024);
startRow(`private dirty memory of the process tree at ${watchMs / 1000} s`, 'dirty', 'MiB', 1024);
startRow('  USS of the UI process', 'ussUi', 'MiB', 1024);
startRow('  USS of the web process', 'ussWeb', 'MiB', 1024);
startRow('  USS of the network process', 'ussNetwork', 'MiB', 1024);
if (idleMs > 0) {
  startRow(`PSS of the process tree at ${(firstMs + idleMs) / 1000} s`, 'pssRest', 'MiB', 1024);
  startRow(`USS of the process tree at ${(firstMs + idleMs) / 1000} s`, 'ussRest', 'MiB', 1024);
}
startRow('other WebKit processes on the machine', 'others', '');
startRow('peak RSS, summed per process', 'peakRss', 'MiB', 1024);
startRow('CPU time used by then, UI process', 'cpuUi', 'ms');
startRow('CPU time used by then, whole tree', 'cpuTree', 'ms');
if (idleMs > 0) {
  const percent = (label, key) =>
    row(
      label,
      ...['corvane', 'bare', 'bareSoftware'].map((name) => pick(name, key)),
      '% of a core',
      2,
    );
  percent(`CPU of the tree, first ${firstMs / 1000} s from the exec`, 'cpuFirst');
  percent(
    `CPU of the tree at rest, ${firstMs / 1000} s to ${(firstMs + idleMs) / 1000} s`,
    'cpuIdle',
  );
  startRow('thread wake-ups of the tree at rest (context switches)', 'wakeups', 'per s');
}
row(
  'bridge call round trip (mean of 1000)',
  median(bridge.corvane.map((b) => b.call)) * 1000,
  median(bridge.bare.map((b) => b.call)) * 1000,
  NaN,
  'µs',
);
row(
  'raw message round trip (mean of 1000)',
  NaN,
  median(bridge.bare.map((b) => b.raw)) * 1000,
  NaN,
  'µs',
);
row(
  '100 get_window_size at once',
  median(bridge.corvane.map((b) => b.storm)),
  median(bridge.bare.map((b) => b.storm)),
  NaN,
  'ms',
  1,
);
row('executable, stripped', strippedSize(corvane) / 1024, strippedSize(bare) / 1024, NaN, 'KiB');
row(
  'page JS raw / Brotli',
  js.raw / 1024,
  NaN,
  NaN,
  `KiB (Brotli ${(js.brotli / 1024).toFixed(1)} KiB)`,
  1,
);
row(
  'page CSS raw / Brotli',
  css.raw / 1024,
  NaN,
  NaN,
  `KiB (Brotli ${(css.brotli / 1024).toFixed(1)} KiB)`,
  1,
);

row(
  'page JS before the first drawing',
  firstJs.bytes / 1024,
  NaN,
  NaN,
  `KiB (${firstJs.files} file${firstJs.files === 1 ? '' : 's'})`,
  1,
);

const show = (v, digits) => (Number.isFinite(v) ? v.toFixed(digits) : '–');
console.log(
  `\nCorvane beside a bare GTK 3 + WebKitGTK window, same page; medians of ${runs} alternating runs under Xvfb`,
);
console.log(
  `machine load average at the end: ${os
    .loadavg()
    .map((l) => l.toFixed(2))
    .join(', ')} (1, 5, 15 min) on ${os.cpus().length} cores`,
);
if (Object.keys(corvaneEnv).length)
  console.log(`Corvane started with ${process.env.BENCH_CORVANE_ENV}`);
console.log(`| measure | Corvane | bare | Corvane / bare | bare, software drawing | unit |`);
console.log(`|---|---:|---:|---:|---:|---|`);
for (const r of rows) {
  const ratio = Number.isFinite(r.a) && Number.isFinite(r.b) ? `${(r.a / r.b).toFixed(2)}×` : '–';
  console.log(
    `| ${r.label} | ${show(r.a, r.digits)} | ${show(r.b, r.digits)} | ${ratio} | ${show(r.c, r.digits)} | ${r.unit} |`,
  );
}
const bridgeRatio =
  median(bridge.corvane.map((b) => b.call)) / median(bridge.bare.map((b) => b.raw));
console.log(`\nCorvane's bridge call against a raw message round trip: ${bridgeRatio.toFixed(2)}×`);
if (unsettled.length)
  console.log(
    `note: ${unsettled.length} start(s) still changing less than 400 ms before the ${watchMs} ms mark: ${unsettled.join(', ')}`,
  );

// The aims, each with its figure.
const ratio = (key) => pick('corvane', key) / pick('bare', key);
const aims = [
  ['PSS of the tree at most 0.5× the bare program', ratio('pss'), 0.5],
  ['RSS of the tree at most 0.7× the bare program', ratio('rss'), 0.7],
  ['(USS of the tree, for comparison: moved less by other programs)', ratio('uss'), 0.5],
  ['drawn and settled at most 0.95× the bare program', ratio('settled'), 0.95],
  ['page JS before the first drawing at most 40 KiB', firstJs.bytes / 1024, 40],
];
if (idleMs > 0) {
  aims.push(['CPU in the first 10 s no more than the bare program', ratio('cpuFirst'), 1]);
  aims.push(['CPU at rest below the bare program', ratio('cpuIdle'), 1]);
}
console.log('\naims:');
for (const [label, figure, bound] of aims)
  console.log(
    `- ${label}: ${figure.toFixed(2)}${label.includes('KiB') ? ' KiB' : '×'} ${figure <= bound ? 'met' : `not met (by ${(figure - bound).toFixed(2)})`}`,
  );

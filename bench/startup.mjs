// Prints how long Corvane takes from launch to a drawn page, and how much memory
// its processes hold once the page is up. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/startup.mjs build/corvane [runs]
import { readdir, readFile } from 'node:fs/promises';
import { startApp } from '../tests/e2e/lib/app.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const runs = Number(process.argv[3] ?? 5);

async function processTree(rootPid) {
  const children = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => null);
    if (!stat) continue;
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const all = [];
  const walk = (pid) => {
    all.push(pid);
    for (const c of children.get(pid) ?? []) walk(c);
  };
  walk(rootPid);
  return all;
}

async function memoryOf(pids) {
  const figures = [];
  for (const pid of pids) {
    const comm = (await readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '')).trim();
    if (!/corvane|WebKit/.test(comm) || /WebKitWebDriver/.test(comm)) continue;
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
    const kib = (key) => Number(rollup.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
    figures.push({ comm, rss: kib('Rss'), pss: kib('Pss') });
  }
  return figures;
}

const times = [];
let memory = [];
for (let i = 0; i < runs; i++) {
  const started = performance.now();
  const app = await startApp();
  await app.driver.wait(
    () => app.driver.executeScript('return document.getElementById("root").childElementCount > 0'),
    20000,
  );
  times.push(performance.now() - started);
  await new Promise((r) => setTimeout(r, 1000)); // let the page settle before reading memory
  memory = await memoryOf(await processTree(app.process.pid));
  await app.stop();
}
times.sort((a, b) => a - b);
const mib = (k) => (k / 1024).toFixed(1);
console.log(
  `launch to drawn page (through WebKitWebDriver), ${runs} runs: median ${times[runs >> 1].toFixed(0)} ms, best ${times[0].toFixed(0)} ms, worst ${times[runs - 1].toFixed(0)} ms`,
);
for (const m of memory)
  console.log(
    `  ${m.comm.padEnd(18)} RSS ${mib(m.rss).padStart(7)} MiB  PSS ${mib(m.pss).padStart(7)} MiB`,
  );
console.log(
  `  total              RSS ${mib(memory.reduce((s, m) => s + m.rss, 0)).padStart(7)} MiB  PSS ${mib(memory.reduce((s, m) => s + m.pss, 0)).padStart(7)} MiB`,
);

// Helpers shared by the timer benchmarks: put a routine on the board of a
// running app (the end-to-end tests' helper), find the app's window and its processes.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export { setUpRoutine } from '../tests/e2e/lib/routine.mjs';

export function windowId() {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Corvane$'], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n');
  return ids[ids.length - 1];
}

function children() {
  const map = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      if (!map.has(ppid)) map.set(ppid, []);
      map.get(ppid).push(Number(name));
    } catch {
      // gone
    }
  }
  return map;
}

// Every process below `root` (the driver started the app), the root excluded.
export function tree(root) {
  const map = children();
  const out = [];
  const walk = (pid) => {
    for (const child of map.get(pid) ?? []) {
      out.push(child);
      walk(child);
    }
  };
  walk(root);
  return out;
}

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]); // utime + stime
  } catch {
    return 0;
  }
}

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

// CPU time of the whole tree over `ms`, as a percentage of one core. The driver
// process itself is left out: it only idles while nobody talks to it.
export async function cpuPercent(root, ms) {
  const pids = tree(root).filter(
    (pid) => !/WebKitWebDriver/.test(readFileSync(`/proc/${pid}/comm`, 'utf8')),
  );
  const before = pids.map(cpuTicks);
  const t0 = performance.now();
  await sleep(ms);
  const after = pids.map(cpuTicks);
  const elapsed = (performance.now() - t0) / 1000;
  const used = after.reduce((sum, v, i) => sum + v - before[i], 0) / TICKS_PER_SECOND;
  return (100 * used) / elapsed;
}

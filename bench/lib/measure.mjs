// What the benchmarks share: waiting, the figures of a set of samples, and the
// processes an app runs as (its tree under /proc), with their CPU time and memory.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

import { sleep } from '../../tests/e2e/lib/wait.mjs';
export { sleep, waitFor } from '../../tests/e2e/lib/wait.mjs';

const ascending = (values) => values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);

// The sample below which a share `q` (0 to 1) of the samples lies: the one at
// floor(q × n) of the sorted samples, the largest for q = 1. NaN without samples.
export function quantile(values, q) {
  const sorted = ascending(values);
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// The middle sample, or the mean of the two middle ones. NaN without samples.
export function median(values) {
  const sorted = ascending(values);
  if (sorted.length === 0) return NaN;
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// "median 170, min 130, max 240", each figure through `format` (rounded by default).
export function spread(values, format = (v) => Math.round(v)) {
  const sorted = ascending(values);
  if (sorted.length === 0) return 'no samples';
  return `median ${format(median(sorted))}, min ${format(sorted[0])}, max ${format(sorted.at(-1))}`;
}

// The fields of /proc/<pid>/stat after the command name (the state is [0],
// the parent [1], user and system time [11] and [12]); null once it is gone.
function statOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

// `root` and every process below it, parents before their children; without
// `root` itself when `withRoot` is false.
export function processTree(root, { withRoot = true } = {}) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const fields = statOf(name);
    if (!fields) continue;
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const all = [];
  const walk = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) ?? []) walk(child);
  };
  walk(root);
  return withRoot ? all : all.slice(1);
}

// How many WebKit processes run on the machine (any program's): they share
// pages with ours and so lower our PSS. Printed beside memory figures.
export function webkitProcessCount() {
  let count = 0;
  for (const name of readdirSync('/proc')) {
    if (/^\d+$/.test(name) && /^WebKit/.test(commandOf(name))) count++;
  }
  return count;
}

export const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
};

const ticksPerSecond =
  Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;

// CPU time (user + system) the process has used so far, in ms; 0 once it is gone.
export function cpuMs(pid) {
  const fields = statOf(pid);
  return fields ? ((Number(fields[11]) + Number(fields[12])) * 1000) / ticksPerSecond : 0;
}

// CPU used by the processes below `root` over the next `ms`, as a percentage of
// one core. WebKitWebDriver is left out: it only idles while nobody talks to it.
export async function cpuPercent(root, ms) {
  const pids = processTree(root, { withRoot: false }).filter(
    (pid) => !/WebKitWebDriver/.test(commandOf(pid)),
  );
  const before = pids.map(cpuMs);
  const started = performance.now();
  await new Promise((r) => setTimeout(r, ms));
  const used = pids.reduce((sum, pid, i) => sum + cpuMs(pid) - before[i], 0);
  return (100 * used) / (performance.now() - started);
}

// Memory of one process in KiB: resident (rss), proportional (pss), private
// (uss: pages no other process maps, clean or dirty) and private dirty (dirty:
// written pages of its own, its heaps above all) now, and the peak resident size
// it reached (peakRss); zeros once it is gone. PSS splits each shared page among
// every process mapping it, so other WebKit programs on the machine lower it;
// USS moves with them too, less (a library's clean pages are private while no
// other program maps them); RSS and the private dirty pages do not.
export function memoryKiB(pid) {
  let rollup = '';
  let status = '';
  try {
    rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    status = readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    // gone
  }
  const kib = (text, key) => Number(text.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
  return {
    rss: kib(rollup, 'Rss'),
    pss: kib(rollup, 'Pss'),
    uss: kib(rollup, 'Private_Clean') + kib(rollup, 'Private_Dirty'),
    dirty: kib(rollup, 'Private_Dirty'),
    peakRss: kib(status, 'VmHWM'),
  };
}

// Context switches of each thread of the process so far (voluntary and not),
// as a map from "pid/thread" to the count: each is a thread waking (or being
// put to sleep), so their growth over an interval at rest counts the wake-ups
// (threadCpuSpent gives the growth). Empty once the process is gone.
export function threadSwitches(pid) {
  const counts = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return counts;
  }
  for (const task of tasks) {
    try {
      const status = readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      let total = 0;
      for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm))
        total += Number(m[1]);
      counts.set(`${pid}/${task}`, total);
    } catch {
      // the thread ended
    }
  }
  return counts;
}

// CPU time each thread of the process has used so far, in ms, to the nanosecond
// the scheduler keeps (/proc/PID/task/*/schedstat), where /proc/PID/stat counts
// whole clock ticks (10 ms): for the small figures at rest. A map from
// "pid/thread" to ms; empty once the process is gone.
export function threadCpuMs(pid) {
  const times = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return times;
  }
  for (const task of tasks) {
    try {
      const ns = Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      times.set(`${pid}/${task}`, ns / 1e6);
    } catch {
      // the thread ended
    }
  }
  return times;
}

// How much a per-thread figure (threadCpuMs, threadSwitches) grew between two
// readings: threads started in between count whole, threads that ended in
// between are missed.
export function threadCpuSpent(before, after) {
  let spent = 0;
  for (const [key, ms] of after) spent += ms - (before.get(key) ?? 0);
  return spent;
}

// Signs the window's page in with a kept token record (valid for `validMs`)
// and waits, up to 10 s, for the player bar to show the fake account's track.
export async function signInPage(driver, token, validMs) {
  const run = (script, ...args) => driver.executeScript(script, ...args);
  await run(
    `localStorage.setItem('spotify_token_data', JSON.stringify({ access_token: arguments[0], expires_at: Date.now() + arguments[1] }));
    location.reload();`,
    token,
    validMs,
  );
  for (
    let i = 0;
    i < 100 && !(await run("return !!document.querySelector('.track-name')").catch(() => false));
    i++
  )
    await sleep(100);
}

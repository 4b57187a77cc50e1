// Measures how late the interval timer finishes routine entries in the real
// app, with the window shown and with it unmapped (a hidden page), for the
// worker-driven tick and, for comparison, for the page's own timers.
//
// usage: bench/timer_accuracy.sh [path/to/corvane]   (runs this under Xvfb)
//
// Lateness of a finish = the stopwatch's time when the entry finished minus the
// time it was due, both within its cycle, as recorded by the page in
// window.corvaneTimerLog. "cycle restart" is how long after the cycle's last
// finish the next cycle's stopwatch started; it adds to the wall-clock length
// of the run. Tones start in the same handler as the finish they mark.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.CORVANE_BINARY = path.resolve(
  process.argv[2] ?? process.env.CORVANE_BINARY ?? path.join(here, '../build/corvane'),
);
const { startApp } = await import('../tests/e2e/lib/app.mjs');
const { setUpRoutine, sleep, windowId } = await import('./timer_accuracy_lib.mjs');
const { quantile } = await import('./lib/measure.mjs');

const ROUTINE = [
  [0, 2],
  [0, 1],
  [0, 3],
  [0, 1],
]; // minutes, seconds
const CYCLES = 3;
const NOMINAL_MS = ROUTINE.reduce((sum, [m, s]) => sum + (m * 60 + s) * 1000, 0) * CYCLES;

function stats(values) {
  return {
    n: values.length,
    mean: values.reduce((a, b) => a + b, 0) / values.length,
    p50: quantile(values, 0.5),
    p95: quantile(values, 0.95),
    max: quantile(values, 1),
  };
}

async function measure(app, { ticker, hidden }) {
  const { driver } = app;
  await driver.executeScript(
    "localStorage.setItem('corvane.ticker', arguments[0]); location.reload();",
    ticker === 'page' ? 'page' : 'worker',
  );
  await sleep(500);
  await setUpRoutine(driver, ROUTINE, CYCLES);
  const id = windowId();
  await driver.executeScript("document.getElementById('btn-play').click()");
  const t0 = Date.now();
  if (hidden) {
    execFileSync('xdotool', ['windowunmap', id]);
    await sleep(300);
    const isHidden = await driver.executeScript('return document.hidden');
    if (!isHidden) console.warn('  (the page did not report itself hidden)');
  }
  await sleep(NOMINAL_MS + 1000);
  await driver.wait(
    () =>
      driver.executeScript(
        "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
      ),
    20000,
  );
  if (hidden) {
    execFileSync('xdotool', ['windowmap', id]);
    await sleep(300);
  }
  const log = await driver.executeScript('return window.corvaneTimerLog');
  if (process.env.BENCH_DUMP) {
    for (const r of log.records)
      console.log(
        JSON.stringify({
          type: r.type,
          due: r.dueMs,
          at: r.atMs,
          perf: Math.round(r.perfNow),
          hidden: r.hidden,
        }),
      );
  }
  if (Date.now() - t0 > NOMINAL_MS + 20000) throw new Error('the run did not finish');
  const records = log.records;
  const finishes = records.filter((r) => r.type === 'entry');
  const restarts = [];
  records.forEach((r, i) => {
    if (r.type === 'cycle' && i > 0) restarts.push(r.perfNow - records[i - 1].perfNow);
  });
  const first = finishes[0].perfNow - finishes[0].atMs; // when the run started, page clock
  const end = records.filter((r) => r.type === 'cycle').at(-1).perfNow;
  return {
    ticker: log.ticker,
    hiddenDuringRun: finishes.filter((r) => r.hidden).length,
    late: stats(finishes.map((r) => r.atMs - r.dueMs)),
    restart: stats(restarts),
    overrunMs: end - first - NOMINAL_MS,
    audio: [...new Set(finishes.map((r) => r.audio))].join(','),
  };
}

const fmt = (n) => n.toFixed(1).padStart(7);

const app = await startApp();
try {
  await app.invoke('create_file_list', { text: 'Serie', nameFile: 'list.txt' });
  const rows = [];
  for (const variant of [
    { ticker: 'worker', hidden: false },
    { ticker: 'worker', hidden: true },
    { ticker: 'page', hidden: false },
    { ticker: 'page', hidden: true },
  ]) {
    const r = await measure(app, variant);
    rows.push({ ...variant, ...r });
  }
  const seconds = ROUTINE.map(([m, s]) => `${m}:${String(s).padStart(2, '0')}`).join(', ');
  console.log(
    `routine: ${seconds} x ${CYCLES} cycles (${NOMINAL_MS / 1000} s); lateness of entry finishes in ms`,
  );
  console.log(
    'tick     window   finishes hidden    mean     p50     p95     max | cycle restart max | run overrun | audio',
  );
  for (const r of rows) {
    console.log(
      `${r.ticker.padEnd(8)} ${(r.hidden ? 'hidden' : 'shown').padEnd(8)} ${String(r.late.n).padStart(8)} ${String(r.hiddenDuringRun).padStart(6)}` +
        ` ${fmt(r.late.mean)} ${fmt(r.late.p50)} ${fmt(r.late.p95)} ${fmt(r.late.max)} | ${fmt(r.restart.max)}           | ${fmt(r.overrunMs)}     | ${r.audio}`,
    );
  }
} finally {
  await app.stop();
}

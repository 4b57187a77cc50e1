// How fast Play answers, and what a routine costs in CPU, in the real app.
//
// usage: bench/timer_accuracy.sh [path/to/corvane] play [samples]
//
// Response: on a fresh start (new data folders each time), a capture-phase click
// listener and a MutationObserver on the first entry card, both on the page's
// performance.now(): from the click on Play until the card shows the running
// colour, and until the first frame drawn after that.
//
// CPU: utime + stime of every process of the app (corvane and its web
// processes) over 10 s, window shown: before any run (idle), with a routine
// running (one 10-minute entry: no tone in the window), paused, and over 30 s
// of a routine with sound (entries of 0:10, count-in on: a finish tone and
// three beeps every 10 s).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { cpuPercent, setUpRoutine, sleep } from './timer_accuracy_lib.mjs';
import { median, quantile } from './lib/measure.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.CORVANE_BINARY = path.resolve(
  process.argv[2] ?? process.env.CORVANE_BINARY ?? path.join(here, '../build/corvane'),
);
const samples = Number(process.argv[3] ?? 5);
const { startApp } = await import('../tests/e2e/lib/app.mjs');

const WATCH = `
window.__bench = { click: null, colour: null, frame: null };
const card = document.querySelector('.item-draggabled');
document.addEventListener('click', () => { window.__bench.click = performance.now(); }, true);
const running = () => getComputedStyle(card).borderTopColor === 'rgb(255, 159, 107)';
new MutationObserver((records, observer) => {
  if (window.__bench.colour === null && running()) {
    window.__bench.colour = performance.now();
    requestAnimationFrame(() => { window.__bench.frame = performance.now(); });
    observer.disconnect();
  }
}).observe(card, { attributes: true });`;

const fmt = (n) => n.toFixed(1).padStart(7);
const measureCpu = process.env.BENCH_CPU !== '0';
const rows = [];
let cpu = null;
for (let i = 0; i < samples; i += 1) {
  const app = await startApp();
  try {
    await app.invoke('create_file_list', { text: 'Serie', nameFile: 'list.txt' });
    await app.driver.navigate().refresh();
    await setUpRoutine(app.driver, [[10, 0]], 1);
    await sleep(1500); // let start-up work settle
    await app.driver.executeScript(WATCH);
    const play = await app.driver.findElement({ css: '#btn-play' });
    const idle = i === 0 && measureCpu ? await cpuPercent(app.process.pid, 10000) : null;
    await play.click();
    await app.driver.wait(
      () => app.driver.executeScript('return window.__bench.frame !== null'),
      10000,
    );
    const b = await app.driver.executeScript('return window.__bench');
    rows.push({ colour: b.colour - b.click, frame: b.frame - b.click });
    if (i === 0 && measureCpu) {
      await sleep(3000);
      const runningCpu = await cpuPercent(app.process.pid, 10000);
      await play.click();
      await sleep(2000);
      const pausedCpu = await cpuPercent(app.process.pid, 10000);
      await app.driver.findElement({ css: '#btn-reset' }).click();
      await setUpRoutine(app.driver, [[0, 10]], 99);
      await app.driver.findElement({ css: '#btn-play' }).click();
      const toned = await cpuPercent(app.process.pid, 30000);
      cpu = { idle, running: runningCpu, paused: pausedCpu, toned };
    }
  } finally {
    await app.stop();
  }
}

console.log('Play on a fresh start: click to running colour, and to the next frame (ms)');
rows.forEach((r, i) => console.log(`  run ${i + 1}: ${fmt(r.colour)} ${fmt(r.frame)}`));
const of = (k) => rows.map((r) => r[k]);
console.log(
  `  median: ${fmt(median(of('colour')))} ${fmt(median(of('frame')))}   max: ${fmt(quantile(of('colour'), 1))} ${fmt(quantile(of('frame'), 1))}`,
);
if (cpu) {
  console.log("CPU of the app's processes over 10 s, window shown (% of one core)");
  console.log(
    `  idle ${cpu.idle.toFixed(1)}   routine running ${cpu.running.toFixed(1)}   paused ${cpu.paused.toFixed(1)}   running with tones every 10 s ${cpu.toned.toFixed(1)}`,
  );
}

// Prints how long Corvane takes from launch to a drawn page, and how much memory
// its processes hold once the page is up. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/startup.mjs build/corvane [runs]
import { startApp } from '../tests/e2e/lib/app.mjs';
import { commandOf, memoryKiB, processTree, sleep, spread } from './lib/measure.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const runs = Number(process.argv[3] ?? 5);

// The app's own processes (the driver left out) and their memory.
function memoryOf(pids) {
  return pids
    .map((pid) => ({ pid, comm: commandOf(pid) }))
    .filter(({ comm }) => /corvane|WebKit/.test(comm) && !/WebKitWebDriver/.test(comm))
    .map(({ pid, comm }) => ({ comm, ...memoryKiB(pid) }));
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
  await sleep(1000); // let the page settle before reading memory
  memory = memoryOf(processTree(app.process.pid));
  await app.stop();
}
const mib = (k) => (k / 1024).toFixed(1);
console.log(`launch to drawn page (through WebKitWebDriver), ${runs} runs (ms): ${spread(times)}`);
for (const m of memory)
  console.log(
    `  ${m.comm.padEnd(18)} RSS ${mib(m.rss).padStart(7)} MiB  PSS ${mib(m.pss).padStart(7)} MiB`,
  );
console.log(
  `  total              RSS ${mib(memory.reduce((s, m) => s + m.rss, 0)).padStart(7)} MiB  PSS ${mib(memory.reduce((s, m) => s + m.pss, 0)).padStart(7)} MiB`,
);

// Prints how soon a save in page/src shows in the window of the page's live loop:
// esbuild's watch mode (page/build.mjs --watch) writes a page folder, the app
// serves it (CORVANE_PAGE_DIR) and reloads when its index.html changes.
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/dev_loop.mjs build/corvane [edits]
// Each edit rewrites the "Registro" button's label in TrainingLogBlock.jsx and
// waits for the window to show it; the file is put back at the end.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.CORVANE_BINARY = path.resolve(process.argv[2] ?? path.join(here, '../build/corvane'));
const edits = Number(process.argv[3] ?? 10);
const { startApp } = await import('../tests/e2e/lib/app.mjs');
const { sleep, spread, waitFor } = await import('./lib/measure.mjs');

const source = path.join(here, '../page/src/log/TrainingLogBlock.jsx');
const original = await readFile(source, 'utf8');
const out = await mkdtemp(path.join(os.tmpdir(), 'corvane-dev-loop-'));
const watcher = spawn('node', ['build.mjs', '--out', out, '--watch'], {
  cwd: path.join(here, '../page'),
  stdio: ['ignore', 'pipe', 'inherit'],
});
await waitFor(() => readFile(path.join(out, 'index.html')).catch(() => null), 20000, 'the page');

const app = await startApp({ env: { CORVANE_PAGE_DIR: out } });
const label = () =>
  app.driver
    .executeScript("return document.getElementById('log-open')?.textContent ?? null")
    .catch(() => null); // no document while the window reloads
const times = [];
try {
  for (let i = 1; i <= edits; i++) {
    const text = `Registro ${i}`;
    await writeFile(source, original.replace(/>(\s*)Registro(\s*)</, `>$1${text}$2<`));
    const started = performance.now();
    await waitFor(async () => (await label())?.includes(text), 20000, `edit ${i}`);
    times.push(Math.round(performance.now() - started));
    await sleep(500);
  }
} finally {
  await writeFile(source, original);
  await app.stop();
  watcher.kill();
  await rm(out, { recursive: true, force: true });
}
console.log(`save → change visible in the window, ${edits} edits (ms): ${times.join(' ')}`);
console.log(spread(times));

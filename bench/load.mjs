// Prints the page's frame times while the interval timer runs a long routine
// beside a large catalogue, next to the same figures for a small board.
// Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/load.mjs build/corvane [items] [entries] [seconds]
// Defaults: 1000 catalogue items, 200 routine entries, 10 s of frames per case.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { makeDirs, startApp } from '../tests/e2e/lib/app.mjs';
import { quantile } from './lib/measure.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const ITEMS = Number(process.argv[3] ?? 1000);
const ENTRIES = Number(process.argv[4] ?? 200);
const SECONDS = Number(process.argv[5] ?? 10);

// Names as a person types them: up to 18 characters, accents included.
const itemName = (i) => `Ejercicio ${i} día`.slice(0, 18);

// In the page: drags as the web view delivers them, fields typed, then the
// frames of `seconds` while the timer runs, measured with requestAnimationFrame.
const MEASURE = `const [entries, seconds, done] = arguments;
(async () => {
  const until = (check, timeout = 5000) => new Promise((resolve, reject) => {
    const start = performance.now();
    (function poll() {
      if (check()) resolve();
      else if (performance.now() - start > timeout) reject(new Error('page condition not met: ' + check));
      else setTimeout(poll, 5);
    })();
  });
  const items = document.querySelectorAll('#container-list-items .item');
  const board = () => document.querySelector('.container-items');
  for (let i = 0; i < entries; i += 1) {
    const source = document.getElementById('item-' + (i % items.length));
    const dt = new DataTransfer();
    const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    fire(source, 'dragstart');
    await until(() => document.getElementById('delete-item'));
    fire(board(), 'dragenter');
    fire(board(), 'dragover');
    fire(board(), 'drop');
    fire(source, 'dragend');
    await until(() => !document.getElementById('delete-item'));
  }
  const set = (el, text) => { el.value = text; el.dispatchEvent(new Event('input', { bubbles: true })); };
  // Every entry short, yet the routine outlasts the measurement.
  const cards = document.querySelectorAll('.item-draggabled');
  const each = Math.max(1, Math.ceil((seconds + 3) / cards.length));
  for (const card of cards) {
    set(card.querySelector('.item-time-minutes input'), String(Math.floor(each / 60)));
    set(card.querySelector('.item-time-seconds input'), String(each % 60));
  }
  set(document.querySelector('.cycle input'), '1');
  await new Promise((r) => setTimeout(r, 300));
  document.getElementById('btn-play').click();

  const gaps = [];
  let last = null;
  const end = performance.now() + seconds * 1000;
  await new Promise((resolve) => {
    (function frame(now) {
      if (last !== null) gaps.push(now - last);
      last = now;
      if (now < end) requestAnimationFrame(frame);
      else resolve();
    })(performance.now());
  });
  const running = document.getElementById('btn-play').textContent;
  done({ cards: cards.length, items: items.length, gaps, running });
})().catch((e) => done({ error: String(e) }));`;

async function measure(items, entries) {
  const dirs = await makeDirs();
  const folder = path.join(dirs.data, 'com.corvane.app');
  await mkdir(folder, { recursive: true, mode: 0o700 });
  await writeFile(
    path.join(folder, 'list.txt'),
    Array.from({ length: items }, (_, i) => itemName(i)).join(';'),
  );
  const app = await startApp({ dirs });
  try {
    await app.driver.manage().setTimeouts({ script: (SECONDS + 300) * 1000 });
    await app.driver.wait(
      () =>
        app.driver.executeScript(
          `return document.querySelectorAll('#container-list-items .item').length === ${items}`,
        ),
      30000,
    );
    const result = await app.driver.executeAsyncScript(MEASURE, entries, SECONDS);
    if (result.error) throw new Error(result.error);
    return result;
  } finally {
    await app.stop();
  }
}

function report(label, { gaps, cards, items, running }) {
  const sorted = [...gaps].sort((a, b) => a - b);
  const over = (ms) => gaps.filter((g) => g > ms).length;
  console.log(
    `${label}: ${items} items, ${cards} entries, timer button "${running}", ${gaps.length} frames in ${SECONDS} s`,
  );
  console.log(
    `  frame time median ${quantile(sorted, 0.5).toFixed(1)} ms, p95 ${quantile(sorted, 0.95).toFixed(1)} ms, ` +
      `p99 ${quantile(sorted, 0.99).toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms; ` +
      `over 33 ms: ${over(33.4)}, over 50 ms: ${over(50)}`,
  );
}

report('small board', await measure(3, 2));
report('load', await measure(ITEMS, ENTRIES));

// Development builds: CORVANE_PAGE_DIR serves a page folder (a copy of the built page
// here) instead of the embedded page, and the window reloads when the folder's
// index.html is written again. Prints how long a write took to show in the window.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cp, mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { binary, startApp } from './lib/app.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'corvane-dev-page-'));
});
after(async () => {
  await rm(scratch, { recursive: true, force: true });
});

// The built page beside the executable (build/dist), copied so the test may edit it.
async function copyOfThePage(name) {
  const folder = path.join(scratch, name);
  await cp(path.join(path.dirname(binary()), 'dist'), folder, { recursive: true });
  return folder;
}

// The marker the test puts into index.html, as the page shows it (null: none).
const markerShown = (driver) =>
  driver.executeScript(
    `const m = document.querySelector('meta[name="corvane-dev-marker"]');
     return document.readyState === 'complete' && window.__corvane ? (m ? m.content : null) : undefined;`,
  );

// Writes index.html with `marker` and waits until the window shows it; gives the ms.
async function edit(app, folder, original, marker, { replace }) {
  const text = original.replace(
    '</head>',
    `<meta name="corvane-dev-marker" content="${marker}" /></head>`,
  );
  const index = path.join(folder, 'index.html');
  const started = performance.now();
  if (replace) {
    // As a build that writes a new file and renames it over the old one.
    await writeFile(`${index}.tmp`, text);
    await rename(`${index}.tmp`, index);
  } else {
    await writeFile(index, text);
  }
  for (;;) {
    // While the page reloads, the driver may find no document to run in.
    const shown = await markerShown(app.driver).catch(() => undefined);
    if (shown === marker) return performance.now() - started;
    assert.ok(performance.now() - started < 20000, `the window never showed marker ${marker}`);
    await sleep(5);
  }
}

test('the window shows the folder’s page and reloads when its index.html is written', async () => {
  const folder = await copyOfThePage('page');
  const original = await readFile(path.join(folder, 'index.html'), 'utf8');
  const app = await startApp({ env: { CORVANE_PAGE_DIR: folder } });
  try {
    assert.match(app.log, new RegExp(`serving the page from the development folder ${folder}`));
    assert.equal(await markerShown(app.driver), null);

    const times = [];
    for (let i = 1; i <= 6; i++) {
      times.push(await edit(app, folder, original, `m${i}`, { replace: i % 2 === 0 }));
      await sleep(300); // apart, so each write is a reload of its own
    }
    console.log(
      `dev page reload, write → change visible: ${times.map((t) => Math.round(t)).join(', ')} ms ` +
        '(odd: written in place, even: renamed over; 50 ms of it is the settling time)',
    );

    // The reloaded page still talks to the native side.
    const greeting = await app.invoke('greet', { name: 'Ana' });
    assert.equal(greeting.ok, true, greeting.error);
  } finally {
    await app.stop();
  }
});

// Runs the executable directly (no driver): it must refuse before it opens a window.
function runDirectly(env) {
  return new Promise((resolve) => {
    const child = spawn(binary(), [], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, output });
    });
  });
}

test('a folder that is missing or holds no index.html is refused, never replaced by the built-in page', async () => {
  const empty = await copyOfThePage('empty');
  await rm(path.join(empty, 'index.html'));
  const cases = [
    [path.join(scratch, 'missing'), 'No such file or directory'],
    [empty, 'has no index.html'],
  ];
  for (const [folder, reason] of cases) {
    const { code, output } = await runDirectly({ CORVANE_PAGE_DIR: folder });
    assert.equal(code, 101, output);
    assert.match(
      output,
      /^Corvane: the generated context failed during creation: CORVANE_PAGE_DIR cannot be served: /m,
    );
    assert.ok(output.includes(reason), output);
    assert.doesNotMatch(output, /is starting/);
  }
});

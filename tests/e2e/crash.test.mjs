// Crash safety of the list file: the page adds and deletes catalogue items in
// a tight loop through the bridge while the application is killed (SIGKILL) at
// random moments, again and again. After every kill the file must hold a whole
// catalogue that the loop had at some moment: never torn, never empty unless
// the catalogue was, and no more than the one temporary file of the write that
// was cut short.
//
// CORVANE_CRASH_KILLS sets the number of kills (default 200), shared by
// CORVANE_CRASH_WORKERS applications at once (default 3).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { makeDirs, startApp } from './lib/app.mjs';

const KILLS = Number(process.env.CORVANE_CRASH_KILLS ?? 200);
const WORKERS = Number(process.env.CORVANE_CRASH_WORKERS ?? 3);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The loop's whole logic, shared by the page (which runs it) and this test
// (which replays it): from a start text, a seed and a size limit, the
// catalogue after each step.
const WALK = `function walk(start, seed, limit) {
  let names = start === '' ? [] : start.split(';');
  let state = seed >>> 0;
  const random = () => { state = (Math.imul(state, 1664525) + 1013904223) >>> 0; return state / 4294967296; };
  let step = 0;
  return () => {
    step += 1;
    if (names.length === 0 || (names.length < limit && random() < 0.5)) {
      const name = 'Ejercicio ' + seed + '-' + step;
      names = [...names, name];
      return { add: name, names };
    }
    const gone = Math.floor(random() * names.length);
    names = names.filter((_, i) => i !== gone);
    return { names };
  };
}`;
const walk = new Function(`${WALK}; return walk;`)();

// Runs in the page: the same read-then-write for an add and whole write for a
// deletion that the catalogue store does, as fast as the bridge answers.
const LOOP = `const [start, seed, limit] = arguments;
  ${WALK}
  const next = walk(start, seed, limit);
  const nameFile = 'list.txt';
  window.__steps = 0;
  (async () => {
    for (;;) {
      const { add, names } = next();
      if (add) {
        const text = await window.__corvane.invoke('read_file_list', { nameFile });
        await window.__corvane.invoke('create_file_list', { text: text === '' ? add : text + ';' + add, nameFile });
      } else {
        await window.__corvane.invoke('create_file_list', { text: names.join(';'), nameFile });
      }
      window.__steps += 1;
    }
  })();`;

// A process's name, state letter and parent from /proc (so nothing beyond the
// kernel is needed); null once it is gone.
async function procStat(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => '');
  if (stat === '') return null;
  const close = stat.lastIndexOf(')');
  const [state, ppid] = stat.slice(close + 2).split(' ');
  return { comm: stat.slice(stat.indexOf('(') + 1, close), state, ppid: Number(ppid) };
}

// The process that WebKitWebDriver started for the session.
async function childNamed(parent, name) {
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await procStat(entry);
    if (stat?.comm === name && stat.ppid === parent) return Number(entry);
  }
  throw new Error(`no ${name} process under ${parent}`);
}

// SIGKILL is only queued when kill() returns: a thread preempted inside a
// rename finishes it before the process dies. Waits until no thread of the
// process is left (gone from /proc, or a zombie leader with no other threads).
async function untilDead(pid) {
  for (;;) {
    const tasks = await readdir(`/proc/${pid}/task`).catch(() => []);
    if (tasks.length === 0) return;
    if (tasks.length === 1) {
      const stat = await procStat(pid);
      if (stat === null || stat.state === 'Z' || stat.state === 'X') return;
    }
    await sleep(2);
  }
}

// One application under attack: its own folders, its own share of the kills.
// Even workers keep a short catalogue that often becomes empty; odd ones a
// long one (about 300 items, several KiB per write).
async function attack(worker, kills, figures) {
  const limit = worker % 2 === 0 ? 4 : 400;
  const dirs = await makeDirs();
  if (limit > 4) {
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(
      path.join(folder, 'list.txt'),
      Array.from({ length: 300 }, (_, i) => `Ejercicio ${i}`).join(';'),
    );
  }
  const app = await startApp({ dirs });
  try {
    const folder = path.join(app.dirs.data, 'com.corvane.app');
    const listFile = path.join(folder, 'list.txt');
    const tempFiles = async () =>
      (await readdir(folder)).filter((name) => name.startsWith('.list:'));
    let text = (await app.invoke('read_file_list', { nameFile: 'list.txt' })).value;
    for (let kill = 1; kill <= kills; kill += 1) {
      const seed = worker * 100000 + kill;
      await app.driver.executeScript(LOOP, text, seed, limit);
      await sleep(20 + Math.floor(Math.random() * 400));
      const steps = await app.driver.executeScript('return window.__steps');
      const pid = await childNamed(app.process.pid, 'corvane');
      process.kill(pid, 'SIGKILL');
      await untilDead(pid);
      figures.kills += 1;

      // What the file holds must be one of the catalogues of this run's walk,
      // at or after the last step the page had finished when it was asked.
      const found = await readFile(listFile, 'utf8');
      const next = walk(text, seed, limit);
      let matched = found === text && steps === 0 ? 0 : -1;
      for (let step = 1; step <= steps + 100000 && matched < 0; step += 1) {
        if (next().names.join(';') === found && step >= steps) matched = step;
      }
      const where = `worker ${worker}, kill ${kill}`;
      assert.ok(
        matched >= 0,
        `${where}: after ${steps} steps the file holds a text the catalogue never had: ${JSON.stringify(found.slice(0, 200))}`,
      );
      // A kill leaves at most the temporary file of the write it interrupted,
      // one per writer: the list file's (main thread) and the routines file's
      // (its own worker) may both be mid-write. Earlier ones are gone.
      const left = await tempFiles();
      assert.ok(left.length <= 2, `${where}: temporary files ${left}`);
      figures.steps += matched;
      figures.cutShort += left.length;
      if (found === '') figures.empty += 1;
      figures.longest = Math.max(figures.longest, found.length);
      text = found;

      await app.restart();
      // The restarted application reads the same text back.
      assert.deepEqual(
        await app.invoke('read_file_list', { nameFile: 'list.txt' }),
        { ok: true, value: text },
        where,
      );
    }
    // The first write after the last kill removes what that kill left.
    assert.deepEqual(await app.invoke('create_file_list', { text, nameFile: 'list.txt' }), {
      ok: true,
      value: null,
    });
    assert.deepEqual(await tempFiles(), []);
  } finally {
    await app.stop();
  }
}

describe('crash safety of the list file', () => {
  test(`${KILLS} kills while items are added and deleted`, async () => {
    const figures = { kills: 0, steps: 0, empty: 0, longest: 0, cutShort: 0 };
    const share = (worker) => Math.floor(KILLS / WORKERS) + (worker < KILLS % WORKERS ? 1 : 0);
    // Every worker finishes (and stops its application) before a failure is reported.
    const outcomes = await Promise.allSettled(
      Array.from({ length: WORKERS }, (_, worker) => attack(worker, share(worker), figures)),
    );
    for (const outcome of outcomes) if (outcome.status === 'rejected') throw outcome.reason;
    assert.equal(figures.kills, KILLS);
    // steps: catalogue changes that reached the file; cutShort: kills that left a write half done.
    console.log(`crash safety: ${JSON.stringify(figures)}`);
  });
});

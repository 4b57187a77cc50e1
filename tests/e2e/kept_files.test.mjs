// Kept files that cannot be read, in the real window: a routines.json with
// one stray comma and a list.txt that is not UTF-8 are set aside whole at
// start-up, the window says where, and the next changes are written to fresh
// files without touching the copies. A change made right before closing is
// kept although routine saves wait for a burst of changes to end.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { makeDirs, startApp } from './lib/app.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

// A hand edit gone wrong: the trailing comma after the routine's last member.
const DAMAGED_ROUTINES = Buffer.from(
  '{"version":1,"board":null,"routines":[{"name":"Piernas","entries":[{"name":"Sentadillas","minutes":"0","seconds":"45"}],"cycles":3,"countIn":true,}]}\n',
);
const DAMAGED_LIST = Buffer.from([
  ...Buffer.from('Sentadillas;Flexiones;Caf'),
  0xe9, // "é" in Latin-1
]);

describe('damaged kept files', () => {
  let app;
  let folder;
  before(async () => {
    const dirs = await makeDirs();
    folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'routines.json'), DAMAGED_ROUTINES);
    await writeFile(path.join(folder, 'list.txt'), DAMAGED_LIST);
    app = await startApp({ dirs });
  });
  after(async () => app?.stop());

  const notes = () =>
    app.driver.executeScript(
      "return [...document.querySelectorAll('.page-note')].map((n) => [n.querySelector('.page-note-title').textContent, n.querySelector('p').textContent])",
    );
  const copies = async () => (await readdir(folder)).filter((n) => n.includes('.damaged-')).sort();
  const stored = async () => JSON.parse(await readFile(path.join(folder, 'routines.json'), 'utf8'));

  test('each is set aside byte for byte and the window says where; the board and catalogue start empty', async () => {
    const shown = await waitFor(
      async () => {
        const list = await notes();
        return list.length >= 2 && list;
      },
      15000,
      'two notes about the damaged files',
    );
    const aside = await copies();
    assert.equal(aside.length, 2, aside.join(', '));
    const routinesCopy = aside.find((n) => n.startsWith('routines.json.damaged-'));
    const listCopy = aside.find((n) => n.startsWith('list.txt.damaged-'));
    assert.match(routinesCopy, /^routines\.json\.damaged-\d{8}-\d{6}$/);
    assert.match(listCopy, /^list\.txt\.damaged-\d{8}-\d{6}$/);
    assert.deepEqual(await readFile(path.join(folder, routinesCopy)), DAMAGED_ROUTINES);
    assert.deepEqual(await readFile(path.join(folder, listCopy)), DAMAGED_LIST);

    const texts = shown.map(([title, text]) => `${title}: ${text}`);
    for (const copy of [routinesCopy, listCopy]) {
      assert.ok(
        texts.some((t) => t.startsWith('Archivo dañado: ') && t.includes(path.join(folder, copy))),
        `a note names ${copy}: ${texts.join(' | ')}`,
      );
    }
    const counts = await app.driver.executeScript(
      "return [document.querySelectorAll('.item-draggabled').length, document.querySelectorAll('#container-list-items [id^=item-]').length]",
    );
    assert.deepEqual(counts, [0, 0]);
  });

  test('the next changes go to fresh files and leave the copies as they were', async () => {
    const before = await copies();
    await app.invoke('create_file_list', { text: 'Plancha', nameFile: 'list.txt' });
    await app.driver.navigate().refresh();
    await setUpRoutine(app.driver, [[1, 30]], 4);
    const kept = await waitFor(
      async () => {
        const state = await stored().catch(() => null);
        return state?.board?.entries?.length === 1 && state.board.cycles === 4 && state;
      },
      10000,
      'the board in routines.json',
    );
    assert.deepEqual(kept.board.entries, [{ name: 'Plancha', minutes: '1', seconds: '30' }]);
    assert.deepEqual(kept.routines, []);
    assert.equal(await readFile(path.join(folder, 'list.txt'), 'utf8'), 'Plancha');
    assert.deepEqual(await copies(), before, 'no further copies');
    for (const copy of before) {
      const expected = copy.startsWith('routines') ? DAMAGED_ROUTINES : DAMAGED_LIST;
      assert.deepEqual(await readFile(path.join(folder, copy)), expected);
    }
  });

  test('a change made right before closing is kept', async () => {
    // Typed, then the window closes at once: the save waiting for the burst
    // to end is written as the window closes.
    await app.driver.executeScript(`const field = document.querySelector('.cycle input');
      field.value = '7'; field.dispatchEvent(new Event('input', { bubbles: true }));`);
    await waitFor(
      () => app.driver.executeScript("return document.querySelector('.cycle input').value === '7'"),
      5000,
      'the cycle field',
    );
    // The page hands the board over after drawing it (an effect); the native
    // side then waits 300 ms for the burst to end, and closing must not wait.
    await sleep(100);
    await app.restart();
    assert.equal((await stored()).board.cycles, 7);
    await waitFor(
      () =>
        app.driver.executeScript(
          "return document.querySelectorAll('.item-draggabled').length === 1 && document.querySelector('.cycle input').value === '7'",
        ),
      10000,
      'the kept board after the restart',
    );
    assert.deepEqual(await notes(), [], 'readable files: nothing to tell');
    assert.equal((await copies()).length, 2);
  });

  test('a change made right before the session ends (SIGTERM) is kept', async () => {
    // A desktop ending the session signals the process instead of closing the
    // window: the save still waiting for its burst to end is written all the same.
    await app.driver.executeScript(`const field = document.querySelector('.cycle input');
      field.value = '9'; field.dispatchEvent(new Event('input', { bubbles: true }));`);
    const pid = await appPid(app.process.pid);
    process.kill(pid, 'SIGTERM');
    await waitFor(async () => !(await alive(pid)), 10000, 'the process to end after SIGTERM');
    await app.restart();
    assert.equal((await stored()).board.cycles, 9);
  });
});

// The application process WebKitWebDriver started.
async function appPid(driverPid) {
  return waitFor(
    async () => {
      for (const entry of await readdir('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
        const [, comm, rest] = stat.match(/^\d+ \((.*)\) (.*)$/s) ?? [];
        if (comm === 'corvane' && Number(rest.split(' ')[1]) === driverPid) return Number(entry);
      }
      return null;
    },
    5000,
    'the application process',
  );
}

async function alive(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  return stat !== null && !/^\d+ \(.*\) Z /s.test(stat);
}

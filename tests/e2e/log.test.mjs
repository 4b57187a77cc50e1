// The training log in the real window: records appended by the native side,
// a damaged line skipped, the Registro view with its chart and sessions in
// both colour schemes, and the CSV export through the real save dialog,
// answered with xdotool as a person would.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { waitFor } from './lib/wait.mjs';

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// The save dialog's window, once it is shown.
const dialogWindow = () =>
  waitFor(
    () => {
      try {
        return xdotool('search', '--onlyvisible', '--name', '^Exportar registro$').split('\n')[0];
      } catch {
        return null;
      }
    },
    10000,
    'the save dialog',
  );

const record = (daysAgo, minutes, routine) =>
  JSON.stringify({
    at: new Date(Date.now() - daysAgo * 86_400_000).toISOString(),
    routine,
    entries: 3,
    cycles: 1,
    activeSeconds: minutes * 60,
  });

describe('training log', () => {
  let app;
  let logFile;

  before(async () => {
    const dirs = await makeDirs();
    logFile = path.join(dirs.data, 'com.corvane.app', 'training-log.jsonl');
    await mkdir(path.dirname(logFile), { recursive: true, mode: 0o700 });
    await writeFile(
      logFile,
      [record(0, 20, 'Piernas'), '{"at":"2026-12-0', record(9, 35, 'Core'), ''].join('\n'),
    );
    app = await startApp({ dirs });
  });
  after(async () => {
    await app?.stop();
  });

  const click = async (css) => (await app.driver.findElement(By.css(css))).click();
  const texts = (css) =>
    app.driver.executeScript(
      'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)',
      css,
    );

  test('records are appended as lines; a damaged line is skipped and the rest shown', async () => {
    const appended = await app.invoke('append_training_log', {
      record: JSON.stringify({
        at: new Date().toISOString(),
        routine: 'Brazos',
        entries: 2,
        cycles: 1,
        activeSeconds: 300,
      }),
    });
    assert.deepEqual(appended, { ok: true, value: null });
    assert.deepEqual(await app.invoke('append_training_log', { record: '[1,2]' }), {
      ok: false,
      error: 'a training record must be a JSON object',
    });
    const lines = (await readFile(logFile, 'utf8')).split('\n');
    assert.equal(lines.length, 5);
    assert.equal(JSON.parse(lines[3]).routine, 'Brazos');

    // The page read the file at start: two records; the damaged line is only reported.
    await click('#log-open');
    await waitFor(
      async () => (await texts('#training-log tbody tr')).length === 2,
      10000,
      'two sessions',
    );
    assert.deepEqual(await texts('#training-log tbody td:nth-child(2)'), ['Piernas', 'Core']);
    assert.equal(
      (await app.driver.findElements(By.css('#training-log .log-chart-bar'))).length,
      28,
    );
    assert.match((await texts('.log-totals'))[0], /Esta semana: \d+ min/);
  });

  test('Exportar CSV asks where to save through the save dialog; cancelling writes nothing', async () => {
    const target = path.join(path.dirname(logFile), 'exportado.csv');
    await click('#training-log .log-actions button');
    const dialog = await dialogWindow();
    // No window manager here: give the dialog the focus and type into it.
    xdotool('windowfocus', dialog);
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '10', target);
    xdotool('key', 'Return');
    const note = await waitFor(
      async () => (await texts('.log-note'))[0]?.startsWith('Guardado') && texts('.log-note'),
      10000,
      'the saved note',
    );
    assert.equal(note[0], `Guardado en ${target}`);
    const csv = (await readFile(target, 'utf8')).split('\r\n');
    assert.equal(csv[0], 'fecha,hora,rutina,entradas,ciclos,minutos activos');
    assert.deepEqual(
      csv.slice(1, -1).map((line) => line.split(',')[2]),
      ['Core', 'Piernas'],
    );

    await click('#training-log .log-actions button');
    const again = await dialogWindow();
    xdotool('windowfocus', again);
    xdotool('key', 'Escape');
    await waitFor(
      async () => (await texts('.log-note')).length === 0,
      10000,
      'no note after a cancel',
    );
  });

  test('the view in both colour schemes', async () => {
    await app.quit(); // one instance at a time on the same data folder
    for (const theme of ['Adwaita', 'Adwaita:dark']) {
      const themed = await startApp({ env: { GTK_THEME: theme }, dirs: app.dirs });
      try {
        await (await themed.driver.findElement(By.css('#log-open'))).click();
        await waitFor(
          async () =>
            (await themed.driver.findElements(By.css('#training-log tbody tr'))).length > 0,
          10000,
          'sessions',
        );
        const look = await themed.driver
          .executeScript(`const v = getComputedStyle(document.getElementById('training-log'));
          return { background: v.backgroundColor, color: v.color }`);
        assert.notEqual(look.background, look.color);
        if (process.env.CORVANE_SCREENSHOTS) {
          execFileSync('import', [
            '-window',
            'root',
            path.join(process.env.CORVANE_SCREENSHOTS, `log-${theme.replace(':', '-')}.png`),
          ]);
        }
      } finally {
        await themed.quit();
      }
    }
  });
});

describe('a routine run to its end', () => {
  let app;
  after(async () => {
    await app?.stop();
  });

  test("is in the Registro, its sessions and today's bar, after a restart", async () => {
    const dirs = await makeDirs();
    const folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'list.txt'), 'Sentadillas');
    app = await startApp({ dirs });
    await setUpRoutine(app.driver, [[0, 2]], 1);
    await (await app.driver.findElement(By.id('btn-play'))).click();
    await waitFor(
      () =>
        app.driver.executeScript(
          "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
        ),
      10000,
      'the routine to finish',
    );
    await waitFor(
      async () => await readFile(path.join(folder, 'training-log.jsonl'), 'utf8').catch(() => ''),
      10000,
      'the record in the file',
    );

    await app.restart();
    await (await app.driver.findElement(By.css('#log-open'))).click();
    const rows = await waitFor(
      async () => {
        const cells = await app.driver.executeScript(
          "return [...document.querySelectorAll('#training-log tbody tr')].map((r) => [...r.cells].map((c) => c.textContent))",
        );
        return cells.length > 0 && cells;
      },
      10000,
      'the session',
    );
    assert.equal(rows.length, 1);
    assert.deepEqual(rows[0].slice(1), ['Sin nombre', '1', '1', '<1']);
    const today = await app.driver.executeScript(
      "return document.querySelector('#training-log .log-chart-today title').textContent",
    );
    assert.match(today, /: <1 min$/);
  });
});

// Routines as files in the real window: exported through the real save
// dialog and imported through the real open dialog (answered with xdotool as
// a person would), opened by path as the desktop hands a file over
// (the `corvane:open-routine` window event), and dropped on the window. A
// file that is damaged, too large or hostile ends in a note naming it and
// what is wrong, with the kept files unchanged; a file opened during a run
// waits in "Rutinas" and the run goes on.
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

// The dialog titled `title`, once it is shown.
const dialogWindow = (title) =>
  waitFor(
    () => {
      try {
        return xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')[0];
      } catch {
        return null;
      }
    },
    10000,
    title,
  );

// Types `file` into the dialog titled `title` and accepts it. No window
// manager here: the dialog is given the focus first.
async function answerDialog(title, file) {
  const dialog = await dialogWindow(title);
  xdotool('windowfocus', '--sync', dialog);
  // An open dialog opens its location field for a typed "/"; a save dialog
  // has its name field selected.
  if (title === 'Exportar rutina') xdotool('key', 'ctrl+a');
  xdotool('type', '--delay', '10', file);
  // The location field's completion may take a Return: pressed once a
  // second until the dialog is gone.
  let pressed = 0;
  await waitFor(
    () => {
      try {
        xdotool('search', '--onlyvisible', '--name', `^${title}$`);
      } catch {
        return true;
      }
      if (Date.now() - pressed > 1000) {
        xdotool('key', '--window', dialog, 'Return');
        pressed = Date.now();
      }
      return false;
    },
    10000,
    `${title} accepted`,
  );
}

const piernas = {
  name: 'Piernas',
  entries: [
    { name: 'Sentadillas', minutes: '0', seconds: '45' },
    { name: 'Zancadas', minutes: '1', seconds: '05' },
  ],
  cycles: 3,
  countIn: false,
};

describe('routine files', () => {
  let app;
  let folder;
  let files;
  const kept = async () => ({
    routines: await readFile(path.join(folder, 'routines.json'), 'utf8'),
    list: await readFile(path.join(folder, 'list.txt'), 'utf8'),
  });
  const routineNames = async () => JSON.parse((await kept()).routines).routines.map((r) => r.name);
  const page = (script, ...args) => app.driver.executeScript(script, ...args);
  const click = async (css) => (await app.driver.findElement(By.css(css))).click();
  const notes = () =>
    page('return [...document.querySelectorAll(".page-note p")].map((p) => p.textContent)');
  const dismissNotes = () =>
    page('document.querySelectorAll(".page-note button").forEach((b) => b.click())');
  const openPath = (file) =>
    page(
      `window.dispatchEvent(new CustomEvent('corvane:open-routine', { detail: { path: arguments[0] } }))`,
      file,
    );
  const openRoutines = async () => {
    if (!(await page('return !!document.getElementById("form-routines")')))
      await click('.btn-routines');
    await waitFor(
      () => page('return !!document.getElementById("form-routines")'),
      10000,
      'Rutinas',
    );
  };
  const closeRoutines = async () => {
    await page(
      'document.getElementById("form-routines")?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))',
    );
    await waitFor(() => page('return !document.getElementById("form-routines")'), 5000, 'closed');
  };
  const preview = () =>
    page(`const p = document.querySelector('.routine-import');
      return p && { name: p.querySelector('.routine-name').textContent,
        entries: [...p.querySelectorAll('li')].map((li) => li.textContent),
        html: p.innerHTML }`);

  before(async () => {
    const dirs = await makeDirs();
    folder = path.join(dirs.data, 'com.corvane.app');
    files = path.join(dirs.root, 'files');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await mkdir(files);
    await writeFile(path.join(folder, 'list.txt'), 'Sentadillas;Plancha');
    await writeFile(
      path.join(folder, 'routines.json'),
      JSON.stringify({ version: 1, board: null, routines: [piernas] }),
    );
    app = await startApp({ dirs });
    await waitFor(
      () => page('return document.documentElement.dataset.keptBoard === "read"'),
      10000,
      'the kept routines',
    );
  });
  after(async () => {
    await app?.stop();
  });

  test('export and import through the dialogs give the routine back byte for byte', async () => {
    const first = path.join(files, 'Piernas.corvane');
    const second = path.join(files, 'otra vez.corvane');
    await openRoutines();
    await click('[aria-label="Exportar Piernas"]');
    await answerDialog('Exportar rutina', first);
    await waitFor(
      async () => (await notes()).includes(`Rutina exportada a ${first}`),
      10000,
      'the export note',
    );
    const exported = await readFile(first, 'utf8');
    assert.deepEqual(
      { ...JSON.parse(exported), format: undefined, version: undefined },
      { ...piernas, format: undefined, version: undefined },
    );

    // With the original gone the import takes its name again, so the second
    // export is the same file.
    await click('[aria-label="Eliminar Piernas"]');
    await waitFor(async () => (await routineNames()).length === 0, 10000, 'Piernas deleted');
    await click('.btn-import-routine');
    await answerDialog('Importar rutina', first);
    await waitFor(preview, 10000, 'what the file holds');
    assert.deepEqual((await preview()).entries, ['Sentadillas 0:45', 'Zancadas 1:05']);
    await click('.btn-import-accept');
    await waitFor(async () => (await routineNames())[0] === 'Piernas', 10000, 'the import kept');
    assert.deepEqual(JSON.parse((await kept()).routines).routines, [piernas]);
    // Zancadas was not in the catalogue: it went to the list file.
    await waitFor(
      async () => (await kept()).list === 'Sentadillas;Plancha;Zancadas',
      10000,
      'the new item in the list file',
    );

    await click('[aria-label="Exportar Piernas"]');
    await answerDialog('Exportar rutina', second);
    await waitFor(
      async () => (await notes()).includes(`Rutina exportada a ${second}`),
      10000,
      'the second export',
    );
    assert.equal(await readFile(second, 'utf8'), exported);

    // Opened again with the routine there, it is added beside it, never over it.
    await openPath(first);
    await waitFor(preview, 10000, 'what the file holds');
    await click('.btn-import-accept');
    await waitFor(
      async () => (await routineNames()).join() === 'Piernas,Piernas (2)',
      10000,
      'Piernas (2)',
    );
    await dismissNotes();
  });

  test('a damaged, huge or hostile file ends in a note naming it; nothing kept changes', async () => {
    const good = JSON.parse(await readFile(path.join(files, 'Piernas.corvane'), 'utf8'));
    const cases = [
      ['dañado.corvane', '{"format": "corvane-routine", "name": "Pier', /no es JSON/],
      ['enorme.corvane', ' '.repeat(1024 * 1024) + JSON.stringify(good), /ocupa más de 1 MiB/],
      ['latin1.corvane', Buffer.from('{"name":"Pi\xe9rnas"}', 'latin1'), /no es texto UTF-8/],
      [
        'control.corvane',
        JSON.stringify({ ...good, name: 'Piernas\u001b[2J' }),
        /nombre de la rutina/,
      ],
      [
        'diez mil.corvane',
        JSON.stringify({ ...good, entries: Array(10_000).fill(good.entries[0]) }),
        /tiene 10000 items; el máximo es 500/,
      ],
      ['otra cosa.corvane', JSON.stringify({ name: 'Piernas', entries: [] }), /no es una rutina/],
      ['no existe.corvane', null, /No such file or directory/],
    ];
    const before = await kept();
    for (const [name, content, why] of cases) {
      const file = path.join(files, name);
      if (content !== null) await writeFile(file, content);
      await openPath(file);
      const note = await waitFor(
        async () => (await notes()).find((n) => n.startsWith(`No se puede importar «${name}»: `)),
        10000,
        `the note for ${name}`,
      );
      assert.match(note, why, name);
    }
    assert.equal(await preview(), null, 'nothing offered to add');
    assert.deepEqual(await kept(), before, 'the kept files are unchanged');
    await dismissNotes();

    // Markup in names is shown as text, never read as HTML.
    const markup = path.join(files, 'marcado.corvane');
    await writeFile(
      markup,
      JSON.stringify({
        ...good,
        name: '<img src=x onerror=__hit=1>',
        entries: [{ name: '<b>Negrita</b>', minutes: '0', seconds: '10' }],
      }),
    );
    await openPath(markup);
    await waitFor(preview, 10000, 'what the marked-up file holds');
    const shown = await preview();
    assert.equal(shown.name, '<img src=x onerror=__hit=1>');
    assert.deepEqual(shown.entries, ['<b>Negrita</b> 0:10']);
    assert.doesNotMatch(shown.html, /<img|<b>/);
    assert.equal(await page('return window.__hit ?? null'), null);
    await click('.btn-import-discard');
    assert.deepEqual(await kept(), before, 'discarding keeps nothing');
  });

  test('a file dropped on the window is offered the same way', async () => {
    const text = await readFile(path.join(files, 'Piernas.corvane'), 'utf8');
    await page(
      `const dt = new DataTransfer();
      dt.items.add(new File([arguments[0]], 'soltado.corvane', { type: 'application/x-corvane-routine' }));
      const fire = (type) => document.body.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      fire('dragover');
      fire('drop');`,
      text,
    );
    await waitFor(preview, 10000, 'the dropped file');
    assert.equal(
      await page('return document.getElementById("routine-import-title").textContent'),
      'Importar «soltado.corvane»',
    );
    await click('.btn-import-discard');
  });

  test('a file opened while a routine runs waits in the dialog; the run goes on', async () => {
    await closeRoutines();
    await setUpRoutine(app.driver, [[0, 30]], 1);
    await click('#btn-play');
    await waitFor(
      () => page('return document.getElementById("btn-play").textContent === "Pause"'),
      5000,
      'the run',
    );
    await openPath(path.join(files, 'Piernas.corvane'));
    await waitFor(preview, 10000, 'what the file holds, during the run');
    const time = () => page('return document.querySelector(".time").textContent');
    const at = await time();
    await waitFor(async () => (await time()) !== at, 5000, 'the time going on');
    await click('.btn-import-accept');
    await waitFor(
      async () => (await routineNames()).includes('Piernas (3)'),
      10000,
      'the routine added during the run',
    );
    assert.equal(await page('return document.getElementById("btn-play").textContent'), 'Pause');
    assert.deepEqual(
      await page('return [...document.querySelectorAll(".item-draggabled")].length'),
      1,
      "the board is the run's",
    );
    await closeRoutines();
    await click('#btn-play');
  });
});

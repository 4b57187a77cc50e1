// The desktop's language in the real window: with LANG=en_US.UTF-8 the window,
// the settings menu, a note and the Registro are English (dates and weekdays
// too) and the document says "en"; with no language set, or Spanish, they are
// the Spanish texts as always. GLib reads the variables itself, so no
// generated locale is needed. CORVANE_SHOTS_DIR=<folder> keeps a screenshot of
// each language there.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { waitFor } from './lib/wait.mjs';

const UNSET = { LANGUAGE: '', LC_ALL: '', LC_MESSAGES: '', LANG: '' };

const SPANISH = {
  lang: 'es',
  logButton: 'Registro',
  newItem: ' Nuevo Item',
  noItems: 'No hay items añadidos',
  signIn: 'Iniciar sesión en Spotify',
  noteTitle: 'Archivo dañado',
  noteText:
    /^No se pudo leer routines\.json\. Se guardó una copia tal como estaba en .* y se empieza con un tablero vacío y sin rutinas\.$/,
  headers: ['Cuándo', 'Rutina', 'Entradas', 'Ciclos', 'Minutos'],
  unnamed: 'Sin nombre',
  weekday: /^(lun|mar|mié|jue|vie|sáb|dom)/,
  totals: /^Esta semana: \d+ min/,
  settings: 'Ajustes',
};

const ENGLISH = {
  lang: 'en',
  logButton: 'Log',
  newItem: ' New Item',
  noItems: 'No items added',
  signIn: 'Sign in to Spotify',
  noteTitle: 'Damaged file',
  noteText:
    /^routines\.json could not be read\. A copy as it was was saved in .*, and Corvane starts with an empty board and no saved routines\.$/,
  headers: ['When', 'Routine', 'Entries', 'Cycles', 'Minutes'],
  unnamed: 'Unnamed',
  weekday: /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun)/,
  totals: /^This week: \d+ min/,
  settings: 'Settings',
};

const cases = [
  { name: 'LANG=en_US.UTF-8', env: { ...UNSET, LANG: 'en_US.UTF-8' }, expected: ENGLISH },
  {
    name: 'LANGUAGE=en over a Spanish LANG',
    env: { ...UNSET, LANGUAGE: 'en', LANG: 'es_ES.UTF-8' },
    expected: ENGLISH,
  },
  { name: 'no language set', env: UNSET, expected: SPANISH },
  { name: 'LANG=es_ES.UTF-8', env: { ...UNSET, LANG: 'es_ES.UTF-8' }, expected: SPANISH },
];

// A data folder with a damaged routines file (a note at start) and one log record of a routine without a name.
async function seededDirs() {
  const dirs = await makeDirs();
  const data = path.join(dirs.data, 'com.corvane.app');
  await mkdir(data, { recursive: true, mode: 0o700 });
  await writeFile(path.join(data, 'routines.json'), '{"version":1,}');
  const record = {
    at: new Date().toISOString(),
    routine: 'Sin nombre',
    entries: 2,
    cycles: 1,
    activeSeconds: 600,
  };
  await writeFile(path.join(data, 'training-log.jsonl'), `${JSON.stringify(record)}\n`);
  return dirs;
}

describe('the desktop language', () => {
  for (const { name, env, expected } of cases) {
    test(name, async () => {
      const app = await startApp({ dirs: await seededDirs(), env });
      try {
        const { driver } = app;
        const text = (css) =>
          driver.executeScript(
            'return document.querySelector(arguments[0])?.textContent ?? null',
            css,
          );
        const texts = (css) =>
          driver.executeScript(
            'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)',
            css,
          );

        assert.equal(
          await driver.executeScript('return document.documentElement.lang'),
          expected.lang,
        );
        assert.equal(await text('#log-open'), expected.logButton);
        assert.equal(await text('.btn-new-item'), expected.newItem);
        assert.equal(await text('.no-items'), expected.noItems);
        assert.equal(
          await driver.executeScript(
            "return document.getElementById('setting-icon').getAttribute('aria-label')",
          ),
          expected.settings,
        );

        const note = await waitFor(
          async () => (await texts('.page-note-title')).length > 0 && texts('.page-note'),
          10000,
          'the damaged-file note',
        );
        assert.equal(await text('.page-note-title'), expected.noteTitle);
        assert.match(await text('.page-note p'), expected.noteText, note[0]);

        await (await driver.findElement(By.css('#setting-icon'))).click();
        assert.equal((await text('.login-spotify')).trim(), expected.signIn);
        await (await driver.findElement(By.css('#setting-icon'))).click();

        await (await driver.findElement(By.css('#log-open'))).click();
        await waitFor(
          async () => (await texts('#training-log tbody tr')).length === 1,
          10000,
          'the session',
        );
        assert.deepEqual(await texts('#training-log th'), expected.headers);
        const [when, routine, , , minutes] = await texts('#training-log tbody td');
        assert.match(when, expected.weekday);
        assert.equal(routine, expected.unnamed);
        assert.equal(minutes, '10');
        assert.match(await text('.log-totals'), expected.totals);

        if (process.env.CORVANE_SHOTS_DIR) {
          await mkdir(process.env.CORVANE_SHOTS_DIR, { recursive: true });
          const shot = await driver.takeScreenshot();
          await writeFile(
            path.join(process.env.CORVANE_SHOTS_DIR, `language-${name.replace(/\W+/g, '_')}.png`),
            shot,
            'base64',
          );
        }
      } finally {
        await app.stop();
      }
    });
  }
});

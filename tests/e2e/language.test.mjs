// The desktop's language in the real window: with LANG=en_US.UTF-8 the window,
// the settings menu, a note, the Registro, the timer's controls, Rutinas with
// its templates and the gym view are English (dates and weekdays too, and the
// items a template adds) and the document says "en"; with no language set, or
// Spanish, they are the Spanish texts as always. GLib reads the variables
// itself, so no generated locale is needed. CORVANE_SHOTS_DIR=<folder> keeps
// screenshots of each language there (the window, the Registro, Rutinas and
// the gym view).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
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
  timer: {
    '.label-time label': 'Tiempo',
    'label[for="cycle-field"]': 'Ciclo',
    '#btn-play': 'Play',
    '#btn-reset': 'Reset',
    '#btn-next': 'Siguiente',
    '.count-in': 'Cuenta regresiva',
    '#btn-gym': 'Vista gimnasio',
    '.btn-routines': 'Rutinas',
  },
  playTitle: 'Reproducir o pausar (Espacio)',
  routines: {
    '#routines-title': 'Rutinas',
    '.no-routines': 'No hay rutinas guardadas',
    '.templates-title': 'Plantillas',
    '.btn-save-routine': 'Guardar',
  },
  tabata: 'Cargar la plantilla Tabata',
  tabataSummary: '20 s trabajo / 10 s descanso × 8',
  gym: {
    name: 'Trabajo',
    cycle: '8 ciclos',
    close: 'Salir',
    buttons: ['Play', 'Reset', 'Siguiente', '+30 s'],
  },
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
  timer: {
    '.label-time label': 'Time',
    'label[for="cycle-field"]': 'Cycle',
    '#btn-play': 'Play',
    '#btn-reset': 'Reset',
    '#btn-next': 'Next',
    '.count-in': 'Countdown',
    '#btn-gym': 'Gym view',
    '.btn-routines': 'Routines',
  },
  playTitle: 'Play or pause (Space)',
  routines: {
    '#routines-title': 'Routines',
    '.no-routines': 'No saved routines',
    '.templates-title': 'Templates',
    '.btn-save-routine': 'Save',
  },
  tabata: 'Load the template Tabata',
  tabataSummary: '20 s work / 10 s rest × 8',
  gym: {
    name: 'Work',
    cycle: '8 cycles',
    close: 'Leave',
    buttons: ['Play', 'Reset', 'Next', '+30 s'],
  },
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
        // The X screen as a person sees it (a second screenshot through the
        // web driver can wait forever on a page that does not change).
        const shot = async (what) => {
          if (!process.env.CORVANE_SHOTS_DIR) return;
          await mkdir(process.env.CORVANE_SHOTS_DIR, { recursive: true });
          const file = `language-${name.replace(/\W+/g, '_')}${what}.png`;
          execFileSync('import', [
            '-window',
            'root',
            path.join(process.env.CORVANE_SHOTS_DIR, file),
          ]);
        };
        const press = (...keys) =>
          driver
            .actions()
            .sendKeys(...keys)
            .perform();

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

        await shot('');
        await press(Key.ESCAPE);
        await waitFor(async () => (await text('#training-log')) === null, 5000, 'the log closed');

        // The timer's controls, then Rutinas and a template, then the gym view.
        for (const [css, shown] of Object.entries(expected.timer))
          assert.equal((await text(css))?.trim(), shown, css);
        assert.equal(
          await driver.executeScript(
            "return document.getElementById('btn-play').getAttribute('title')",
          ),
          expected.playTitle,
        );
        await shot('-window');

        await (await driver.findElement(By.css('.btn-routines'))).click();
        await waitFor(() => text('#routines-title'), 5000, 'Rutinas');
        for (const [css, shown] of Object.entries(expected.routines))
          assert.equal((await text(css))?.trim(), shown, css);
        const tabata = await driver.findElement(By.css(`[aria-label="${expected.tabata}"]`));
        assert.equal(
          await driver.executeScript('return arguments[0].nextElementSibling.textContent', tabata),
          expected.tabataSummary,
        );
        await shot('-routines');
        await tabata.click();
        await waitFor(
          async () => (await texts('.item-draggabled')).length === 2,
          10000,
          'Tabata on the board',
        );

        await press(Key.F11);
        const gym = await waitFor(
          () =>
            driver.executeScript(`const v = document.getElementById('gym-view');
              return v && { name: v.querySelector('.gym-name').textContent,
                cycle: v.querySelector('.gym-cycle').textContent,
                close: v.querySelector('.gym-close').textContent,
                buttons: [...v.querySelectorAll('.gym-buttons button')].map((b) => b.textContent) };`),
          5000,
          'the gym view',
        );
        assert.deepEqual(gym, expected.gym);
        await shot('-gym');
        await press(Key.ESCAPE);
      } finally {
        await app.stop();
      }
    });
  }
});

// The workout board in the real window: adding and deleting catalogue items,
// the list file across restarts, building a routine by drag and drop, the lock
// while a run is under way, a real two-cycle run, panel sizes and colour schemes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp } from './lib/app.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

// Page-side helpers, installed after every (re)start.
const HELPERS = `
window.__e2e = {
  until(check, timeout = 5000) {
    return new Promise((resolve, reject) => {
      const start = performance.now();
      (function poll() {
        if (check()) resolve();
        else if (performance.now() - start > timeout) reject(new Error('page condition not met: ' + check));
        else setTimeout(poll, 10);
      })();
    });
  },
  // A drag as the web view delivers it: dragstart on the source, then dragover
  // and drop on the target, then dragend on the source, one DataTransfer throughout.
  // The target is a selector, looked up once the drag has started (the trash
  // exists only during a drag).
  async drag(source, targetSelector) {
    const dt = new DataTransfer();
    const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    fire(source, 'dragstart');
    await this.until(() => document.getElementById('delete-item'));
    const target = document.querySelector(targetSelector);
    fire(target, 'dragenter');
    fire(target, 'dragover');
    await new Promise((r) => setTimeout(r, 20));
    fire(target, 'drop');
    fire(source, 'dragend');
    await this.until(() => !document.getElementById('delete-item'));
  },
  setField(el, text) {
    el.value = text;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  },
};`;

describe('workout board', () => {
  let app;
  let driver;
  const listFile = () => path.join(app.dirs.data, 'com.corvane.app', 'list.txt');

  async function ready() {
    driver = app.driver;
    await waitFor(
      () => driver.executeScript("return !!document.getElementById('container-list-items')"),
      10000,
      'the page',
    );
    await driver.executeScript(HELPERS);
  }

  const run = (script, ...args) => driver.executeScript(script, ...args);
  async function runAsync(body, ...args) {
    const answer = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       (async () => { ${body} })().then((value) => done({ value }), (e) => done({ error: e.message }));`,
      ...args,
    );
    if (answer.error) throw new Error(`in the page: ${answer.error}`);
    return answer.value;
  }
  const catalogue = () =>
    run(
      "return [...document.querySelectorAll('#container-list-items .item')].map((e) => e.textContent)",
    );
  const cards = () =>
    run(`return [...document.querySelectorAll('.item-draggabled')].map((c) => ({
      name: c.querySelector('span').textContent,
      minutes: c.querySelector('.item-time-minutes input').value,
      seconds: c.querySelector('.item-time-seconds input').value,
      border: getComputedStyle(c).borderTopColor }))`);
  const dragToBoard = (position) =>
    runAsync(`await __e2e.drag(document.getElementById('item-${position}'), '.container-items');`);

  async function expectAlert(text) {
    const alert = await waitFor(
      () =>
        driver
          .switchTo()
          .alert()
          .catch(() => null),
      5000,
      `alert "${text}"`,
    );
    assert.equal(await alert.getText(), text);
    await alert.accept();
  }

  // While a routine runs a refusal is a note, not a box that would hold the
  // timer: it is waited for, no alert may be open, and it is dismissed.
  async function expectNote(text) {
    const close = await waitFor(
      () =>
        run(
          `const note = [...document.querySelectorAll('.page-note')]
            .find((n) => n.querySelector('p').textContent === arguments[0]);
          return note ? note.querySelector('button') : null;`,
          text,
        ),
      5000,
      `note "${text}"`,
    );
    const alert = await driver
      .switchTo()
      .alert()
      .catch(() => null);
    assert.equal(alert, null, 'no modal box while the routine runs');
    await close.click();
  }

  async function addItem(name) {
    await driver.findElement(By.css('.btn-new-item')).click();
    const field = await driver.findElement(By.css('#form-additem input[type=text]'));
    await field.clear();
    await field.sendKeys(name);
    await driver.findElement(By.css('#form-additem button[type=submit]')).click();
  }

  async function closeForm() {
    // A click on the overlay beside the form (the form covers the overlay's centre).
    await driver.actions().move({ x: 5, y: 5, origin: 'viewport' }).click().perform();
    await waitFor(
      async () => (await driver.findElements(By.id('form-additem'))).length === 0,
      3000,
      'the form to close',
    );
  }

  async function setCycles(text) {
    await run("__e2e.setField(document.querySelector('.cycle input'), arguments[0])", text);
  }

  async function setDuration(position, minutes, seconds) {
    await run(
      `const card = document.querySelectorAll('.item-draggabled')[arguments[0]];
       __e2e.setField(card.querySelector('.item-time-minutes input'), arguments[1]);
       __e2e.setField(card.querySelector('.item-time-seconds input'), arguments[2]);`,
      position,
      String(minutes),
      String(seconds),
    );
  }

  const click = (css) => driver.findElement(By.css(css)).click();

  before(async () => {
    app = await startApp();
    await ready();
  });

  after(async () => {
    await app?.stop();
  });

  test('adding items: 18 characters accepted; too long, blank and ";" refused', async () => {
    assert.equal(
      await run("return document.querySelector('.no-items').textContent"),
      'No hay items añadidos',
    );
    const eighteen = 'Abdominales día 02';
    assert.equal(eighteen.length, 18);
    await addItem(eighteen);
    await waitFor(async () => (await catalogue()).length === 1, 5000, 'the first item');

    const refusals = [
      ['Abdominales día 023', 'Contiene más de 18 caracteres'],
      ['   ', 'El item no puede estar vacio'],
      ['Flexiones;Plancha', 'El item no puede contener el carácter ";"'],
    ];
    for (const [name, alert] of refusals) {
      await addItem(name);
      await expectAlert(alert);
      // The form stays open with the text as typed.
      assert.equal(
        await driver.findElement(By.css('#form-additem input')).getAttribute('value'),
        name,
      );
      await closeForm();
    }
    await addItem(' Plancha ');
    await addItem('Sentadillas');
    await waitFor(async () => (await catalogue()).length === 3, 5000, 'three items');
    assert.deepEqual(await catalogue(), [eighteen, ' Plancha ', 'Sentadillas']);
    await waitFor(
      async () => (await readFile(listFile(), 'utf8')) === `${eighteen}; Plancha ;Sentadillas`,
      5000,
      'the list file',
    );
  });

  test('the catalogue comes back from the list file after a restart', async () => {
    await app.restart();
    await ready();
    await waitFor(async () => (await catalogue()).length === 3, 5000, 'the catalogue');
    assert.deepEqual(await catalogue(), ['Abdominales día 02', ' Plancha ', 'Sentadillas']);
  });

  test('the trash deletes the dragged item from the catalogue and the file', async () => {
    await addItem('Burpees');
    await waitFor(async () => (await catalogue()).length === 4, 5000, 'the new item');
    const colours = await runAsync(`
      await __e2e.drag(document.getElementById('item-0'), '#delete-item');
      return [...document.querySelectorAll('.item')].map((e) => getComputedStyle(e).backgroundColor);`);
    assert.deepEqual(await catalogue(), [' Plancha ', 'Sentadillas', 'Burpees']);
    assert.deepEqual(
      new Set(colours),
      new Set(['rgb(121, 127, 235)']),
      'no item is left highlighted',
    );
    await waitFor(
      async () => (await readFile(listFile(), 'utf8')) === ' Plancha ;Sentadillas;Burpees',
      5000,
      'the list file',
    );
  });

  test('building a routine: drops, removal keeps durations with their entries, Borrar Todo', async () => {
    for (const position of [1, 0, 2]) await dragToBoard(position);
    assert.deepEqual(
      (await cards()).map((c) => [c.name, c.minutes, c.seconds]),
      [
        ['Sentadillas', '0', '0'],
        [' Plancha ', '0', '0'],
        ['Burpees', '0', '0'],
      ],
    );
    await setDuration(0, 1, 0);
    await setDuration(1, 2, 15);
    await setDuration(2, 0, 45);
    await driver.findElements(By.css('.item-dragged-drop')).then((marks) => marks[0].click());
    assert.deepEqual(
      (await cards()).map((c) => [c.name, c.minutes, c.seconds]),
      [
        [' Plancha ', '2', '15'],
        ['Burpees', '0', '45'],
      ],
    );
    // A drop that did not start in the catalogue adds nothing.
    await run(`const dt = new DataTransfer(); dt.setData('text/plain', 'Intrusa');
      document.querySelector('.container-items').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));`);
    assert.equal((await cards()).length, 2);
    await click('.btn-clear-all');
    assert.deepEqual(await cards(), []);
    assert.equal(
      (await driver.findElements(By.css('.btn-clear-all'))).length,
      0,
      '"Borrar Todo" shows only with entries',
    );
  });

  test('the board is locked while the timer runs', async () => {
    await dragToBoard(0);
    await setDuration(0, 0, 30);
    await setCycles('150');
    assert.equal(await run("return document.querySelector('.cycle input').value"), '99');
    await setCycles('1');
    await click('#btn-play');
    assert.equal(await driver.findElement(By.id('btn-play')).getText(), 'Pause');
    await click('.item-dragged-drop');
    await expectNote('No se puede eliminar un item mientras el temporizador está en ejecución');
    await click('.btn-clear-all');
    await expectNote('No se puede eliminar los items mientras el temporizador está en ejecución');
    await dragToBoard(1);
    assert.equal((await cards()).length, 1, 'a drop while running adds nothing');
    // An emptied field refuses Reset with the note and changes nothing (the run
    // goes on: during a run the empty minutes count as 0, the entry still has 30 s).
    await run("__e2e.setField(document.querySelector('.item-time-minutes input'), '')");
    await click('#btn-reset');
    await expectNote('Por favor, complete todos los campos de tiempo antes de continuar.');
    assert.equal(await driver.findElement(By.id('btn-play')).getText(), 'Pause');
    await setDuration(0, 0, 30);
    await click('#btn-reset');
    assert.equal(await run("return document.querySelector('.time label').textContent"), '00:00:00');
    await click('.btn-clear-all');
    assert.deepEqual(await cards(), []);
  });

  test('a two-cycle routine runs in real time to the finished state', async () => {
    await dragToBoard(0);
    await dragToBoard(2);
    await setDuration(0, 0, 1);
    await setDuration(1, 0, 2);
    await setCycles('2');
    const before = await run('return window.corvaneTimerLog.records.length');
    await click('#btn-play');
    await sleep(400);
    const early = await cards();
    assert.deepEqual(
      early.map((c) => c.border),
      ['rgb(255, 159, 107)', 'rgba(0, 0, 0, 0)'],
    );
    await sleep(1000);
    const later = await cards();
    assert.deepEqual(
      later.map((c) => c.border),
      ['rgb(0, 128, 0)', 'rgb(255, 159, 107)'],
    );
    // In the second cycle the first button still says what it will do.
    await waitFor(
      async () => (await run("return document.querySelector('.cycle input').value")) === '1',
      3000,
      'the second cycle',
    );
    assert.equal(await driver.findElement(By.id('btn-play')).getText(), 'Pause');
    await waitFor(
      () =>
        run(
          "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
        ),
      5000,
      'the finished state',
    );

    const state = await run(`return {
      cycle: document.querySelector('.cycle input').value,
      cycleDisabled: document.querySelector('.cycle input').disabled,
      play: document.getElementById('btn-play').textContent,
      resetEnabled: !(document.getElementById('btn-reset').getAttribute('aria-disabled') === 'true'),
      display: document.querySelector('.time label').textContent,
      log: window.corvaneTimerLog }`);
    assert.equal(state.cycle, '0');
    assert.equal(state.cycleDisabled, true);
    assert.equal(state.play, 'Play');
    assert.equal(state.resetEnabled, true);
    assert.match(state.display, /^00 : 00 : \d\d\d?$/);
    assert.deepEqual(
      (await cards()).map((c) => c.border),
      ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)'],
    );
    assert.equal(state.log.ticker, 'worker');
    // The run is in the training log: four entries, two cycles, six seconds of training.
    const logFile = path.join(app.dirs.data, 'com.corvane.app', 'training-log.jsonl');
    const logged = await waitFor(
      async () => (await readFile(logFile, 'utf8').catch(() => '')).trim(),
      5000,
      'the training log',
    );
    const entry = JSON.parse(logged.split('\n').at(-1));
    assert.deepEqual(
      [entry.routine, entry.entries, entry.cycles, entry.activeSeconds],
      ['Sin nombre', 4, 2, 6],
    );
    const records = state.log.records.slice(before);
    // Count-in is on: the 0:02 entry gets one beep, a second before it finishes.
    assert.deepEqual(
      records.map((r) => r.type + (r.tone ? `:${r.tone}` : '')),
      [
        'entry:entry',
        'beep',
        'entry:cycle',
        'cycle',
        'entry:entry',
        'beep',
        'entry:routine',
        'cycle',
        'routine',
      ],
    );
    assert.deepEqual(
      records.filter((r) => r.type === 'beep').map((r) => r.left),
      [1, 1],
    );
    const finishes = records.filter((r) => r.type === 'entry');
    assert.deepEqual(
      finishes.map((r) => r.dueMs),
      [1000, 3000, 1000, 3000],
    );
    for (const r of finishes) assert.ok(r.atMs >= r.dueMs, 'never early');

    await click('#btn-reset');
    assert.equal(await run("return document.querySelector('.cycle input').value"), '2');
    assert.equal(
      await run(
        "return (document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
      ),
      false,
    );
    await click('.btn-clear-all');
  });

  test('panel sizes follow the window size', async () => {
    for (const [width, height] of [
      [1200, 900],
      [1024, 768],
    ]) {
      await driver.manage().window().setRect({ width, height });
      const sizes = await waitFor(
        async () => {
          const s = await run(`return {
          inner: [innerWidth, innerHeight],
          board: [parseFloat(document.querySelector('.container-items').style.width), parseFloat(document.querySelector('.container-items').style.height)],
          list: parseFloat(document.querySelector('.list-items').style.height) }`);
          return s.board[0] === s.inner[0] - 220 ? s : null;
        },
        5000,
        `panels for ${width}x${height}`,
      );
      assert.deepEqual(sizes.board, [sizes.inner[0] - 220, sizes.inner[1] - 209]);
      assert.equal(sizes.list, sizes.inner[1] - 209.5);
    }
  });
});

describe('colour schemes', () => {
  for (const [theme, dark, background, trash] of [
    ['Adwaita', false, 'rgb(246, 246, 246)', 'rgb(95, 95, 95)'],
    ['Adwaita:dark', true, 'rgb(47, 47, 47)', 'rgb(180, 180, 180)'],
  ]) {
    test(`${theme} gives the ${dark ? 'dark' : 'light'} scheme`, async () => {
      const app = await startApp({ env: { GTK_THEME: theme } });
      try {
        const look = await app.driver.executeScript(`return {
          dark: matchMedia('(prefers-color-scheme: dark)').matches,
          background: getComputedStyle(document.documentElement).backgroundColor,
          trash: getComputedStyle(document.documentElement).getPropertyValue('--color-delete-item').trim() }`);
        assert.equal(look.dark, dark);
        assert.equal(look.background, background);
        const probe = await app.driver.executeScript(`const d = document.createElement('div');
          d.style.color = 'var(--color-delete-item)'; document.body.append(d);
          const c = getComputedStyle(d).color; d.remove(); return c;`);
        assert.equal(probe, trash);
      } finally {
        await app.stop();
      }
    });
  }
});

describe('display scale', () => {
  test('at scale 2 the panels are sized in CSS pixels from the physical window size', async () => {
    const app = await startApp({ env: { GDK_SCALE: '2' } });
    try {
      const physical = await app.invoke('get_window_size', {});
      const page = await waitFor(
        async () => {
          const s = await app.driver
            .executeScript(`return { ratio: devicePixelRatio, inner: [innerWidth, innerHeight],
          board: document.querySelector('.container-items').style.width,
          height: document.querySelector('.container-items').style.height }`);
          return s.board && s.board !== '0px' ? s : null;
        },
        5000,
        'the panel sizes',
      );
      assert.equal(page.ratio, 2);
      assert.deepEqual(physical.value, [page.inner[0] * 2, page.inner[1] * 2]);
      assert.equal(page.board, `${page.inner[0] - 220}px`);
      assert.equal(page.height, `${page.inner[1] - 209}px`);
    } finally {
      await app.stop();
    }
  });
});

// A person with a keyboard and no pointer, in the real window: WebDriver key
// actions only (Tab, Enter, Space, Alt+arrows, Delete, typing), never a click
// or an event made by a script. Starting from an empty catalogue: two items
// added through "Nuevo Item", three entries put on the board from the
// catalogue, one moved and one removed, minutes, seconds and cycles typed,
// the routine run and paused, then saved under a name in "Rutinas". Then the
// keyboard's place: the focus on Siguiente across a cycle's end, +30 s said,
// and the focus after deleting routines, closing notes and the Registro. The
// page is only read (and watched: when a button is disabled), to see where
// the focus is and what the board holds.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { startApp } from './lib/app.mjs';
import { sleep, waitFor } from './lib/wait.mjs';

describe('a routine built and run from the keyboard alone', () => {
  let app;
  let driver;
  const read = (script, ...args) => driver.executeScript(script, ...args);
  const keys = (...sequence) =>
    driver
      .actions()
      .sendKeys(...sequence)
      .perform();
  const held = (modifier, key) =>
    driver.actions().keyDown(modifier).sendKeys(key).keyUp(modifier).perform();
  const withAlt = (key) => held(Key.ALT, key);
  const backTab = () => held(Key.SHIFT, Key.TAB);
  // What has the focus: its id, class and accessible name, for messages.
  const focused = () =>
    read(`const e = document.activeElement;
      return e ? [e.tagName.toLowerCase(), e.id, e.className, e.getAttribute('aria-label') ?? e.textContent.trim().slice(0, 30)].join(' ') : 'nothing'`);
  const focusMatches = (css) => read('return !!document.activeElement?.matches(arguments[0])', css);

  // Presses Tab until the focus is on `css`; a person going round the window.
  async function tabTo(css) {
    for (let i = 0; i < 80; i += 1) {
      if (await focusMatches(css)) return;
      await keys(Key.TAB);
    }
    assert.fail(`Tab never reached ${css}; the focus is on ${await focused()}`);
  }

  // Replaces the text of the focused field with `text`.
  async function typeOver(text) {
    await held(Key.CONTROL, 'a');
    await keys(Key.BACK_SPACE, String(text));
  }

  const board = () =>
    read(`return [...document.querySelectorAll('.item-draggabled')].map((c) =>
      c.querySelector('span').textContent + ' ' + c.querySelector('.item-time-minutes input').value +
      ':' + c.querySelector('.item-time-seconds input').value)`);
  const cardWithFocus = () =>
    read(`const card = document.activeElement?.closest('.item-draggabled');
      return card ? card.getAttribute('aria-label') : null`);
  const live = () =>
    read("return [...document.querySelectorAll('#live-region p')].map((p) => p.textContent)");

  before(async () => {
    app = await startApp();
    driver = app.driver;
    await waitFor(
      () => read("return !!document.getElementById('container-list-items')"),
      10000,
      'page',
    );
  });
  after(async () => app?.stop());

  test('build, time, run, pause and save a routine with keys only', async () => {
    // Two catalogue items through the add-item dialog.
    for (const name of ['Plancha', 'Sentadillas']) {
      await tabTo('.btn-new-item');
      await keys(Key.ENTER);
      await waitFor(() => focusMatches('#additem-name'), 5000, 'the name field');
      await keys(name, Key.ENTER);
      await waitFor(() => read("return !document.getElementById('form-additem')"), 5000, 'closed');
      assert.ok(await focusMatches('.btn-new-item'), 'the focus goes back to "Nuevo Item"');
    }
    await waitFor(() => read("return !!document.getElementById('item-1')"), 5000, 'two items');

    // Enter and Space on catalogue items add them to the end of the board;
    // the focus stays on the item.
    await tabTo('#item-0');
    await keys(Key.ENTER);
    await tabTo('#item-1');
    await keys(Key.SPACE);
    await keys(Key.ENTER);
    await waitFor(async () => (await board()).length === 3, 5000, 'three cards');
    assert.deepEqual(await board(), ['Plancha 0:0', 'Sentadillas 0:0', 'Sentadillas 0:0']);
    assert.ok(await focusMatches('#item-1'), 'the focus stays on the item');
    assert.equal((await live()).at(-1), 'Sentadillas, añadido a la rutina');
    assert.equal(
      await read("return document.getElementById('btn-play').textContent"),
      'Play',
      'Space on an item adds it and does not press Play',
    );

    // Delete on the first card removes it; the focus goes to the card now there.
    await tabTo('.item-draggabled');
    assert.equal(await cardWithFocus(), 'Plancha');
    await keys(Key.DELETE);
    await waitFor(async () => (await board()).length === 2, 5000, 'the removal');
    assert.deepEqual(await board(), ['Sentadillas 0:0', 'Sentadillas 0:0']);
    assert.ok(await focusMatches('.item-draggabled'), `a card has the focus: ${await focused()}`);
    // Put Plancha back at the end, then move it up to the front with Alt+↑
    // pressed in its seconds field: the focus stays in that field.
    await tabTo('#item-0');
    await keys(Key.ENTER);
    await waitFor(async () => (await board()).length === 3, 5000, 'Plancha again');
    const plancha = await read(
      "return document.querySelectorAll('.item-draggabled')[2].querySelector('.item-time-seconds input').id",
    );
    await tabTo(`#${plancha}`);
    await typeOver(3);
    await withAlt(Key.ARROW_UP);
    await withAlt(Key.ARROW_UP);
    await withAlt(Key.ARROW_UP); // already first: stays
    await waitFor(
      async () => (await board())[0] === 'Plancha 0:3',
      5000,
      'Plancha moved to the front',
    );
    assert.ok(
      await focusMatches(`#${plancha}`),
      `the focus stayed in the field: ${await focused()}`,
    );
    assert.equal((await live()).at(-1), 'Plancha, posición 1 de 3');
    // Alt+↓ on the card itself, then Delete on the last one.
    for (let i = 0; i < 3; i += 1) await backTab(); // minutes, remove mark, card
    assert.equal(await cardWithFocus(), 'Plancha');
    assert.ok(await focusMatches('.item-draggabled'), `the card has the focus: ${await focused()}`);
    await withAlt(Key.ARROW_DOWN);
    await waitFor(async () => (await board())[1] === 'Plancha 0:3', 5000, 'Plancha moved down');
    assert.ok(await focusMatches('.item-draggabled'), 'the moved card keeps the focus');
    assert.equal(await cardWithFocus(), 'Plancha');
    await withAlt(Key.ARROW_DOWN);
    await waitFor(async () => (await board())[2] === 'Plancha 0:3', 5000, 'Plancha last');
    await keys(Key.DELETE);
    await waitFor(async () => (await board()).length === 2, 5000, 'the last card removed');
    assert.equal(await cardWithFocus(), 'Sentadillas', 'with no card after it, the one before');

    // Times: 0:3 and 0:2, and two cycles.
    const fields = await read(
      `return [...document.querySelectorAll('.item-draggabled input')].map((i) => i.id)`,
    );
    for (const [id, value] of [
      [fields[1], 3],
      [fields[3], 2],
    ]) {
      await tabTo(`#${id}`);
      await typeOver(value);
    }
    await tabTo('#cycle-field');
    await typeOver(2);
    assert.deepEqual(await board(), ['Sentadillas 0:3', 'Sentadillas 0:2']);

    // Run with Enter on Play; pause with Space on the same button.
    await tabTo('#btn-play');
    await waitFor(
      () =>
        read(
          "return !(document.getElementById('btn-play').getAttribute('aria-disabled') === 'true')",
        ),
      5000,
      'Play',
    );
    await keys(Key.ENTER);
    await waitFor(
      () => read("return document.getElementById('btn-play').textContent === 'Pause'"),
      5000,
      'the run',
    );
    assert.equal((await live()).at(-1), 'Ciclo 1 de 2. Sentadillas, 3 segundos');
    await sleep(1200);
    await keys(Key.SPACE);
    await waitFor(
      () => read("return document.getElementById('btn-play').textContent === 'Play'"),
      5000,
      'the pause',
    );
    const held = await read("return document.querySelector('.time').textContent");
    await sleep(1500);
    assert.equal(await read("return document.querySelector('.time').textContent"), held, 'paused');
    assert.equal((await live()).at(-1), 'En pausa');
    // While the run holds the board, Enter on an item adds nothing and says why.
    await tabTo('#item-0');
    await keys(Key.ENTER);
    await sleep(300);
    assert.equal((await board()).length, 2);
    assert.equal(
      (await live()).at(-1),
      'No se puede añadir un item mientras el temporizador está en ejecución',
    );

    // Save it as "Piernas" in "Rutinas".
    await tabTo('.btn-routines');
    await keys(Key.ENTER);
    await waitFor(() => focusMatches('#routine-name'), 5000, 'the routine name field');
    await keys('Piernas', Key.ENTER);
    await waitFor(
      () => read(`return !!document.querySelector('[aria-label="Cargar Piernas"]')`),
      5000,
      'the saved routine in the list',
    );
    await keys(Key.ESCAPE);
    await waitFor(() => read("return !document.getElementById('form-routines')"), 5000, 'closed');
    assert.ok(await focusMatches('.btn-routines'), 'the focus goes back to "Rutinas"');
    const file = path.join(app.dirs.data, 'com.corvane.app', 'routines.json');
    const kept = await waitFor(
      async () => {
        const text = await readFile(file, 'utf8').catch(() => '');
        return text.includes('Piernas') ? JSON.parse(text) : null;
      },
      5000,
      'routines.json',
    );
    const saved = kept.routines.find((r) => r.name === 'Piernas');
    assert.deepEqual(
      saved.entries.map((e) => `${e.name} ${e.minutes}:${e.seconds}`),
      ['Sentadillas 0:3', 'Sentadillas 0:2'],
    );
    assert.equal(saved.cycles, 2);
  });

  test('the focus keeps its place across cycle ends, where +30 s is said', async () => {
    // R resets the paused run; then Sentadillas 0:3 and 0:8, two cycles.
    await keys('r');
    await waitFor(() => read("return !document.getElementById('cycle-field').disabled"), 5000, 'R');
    const fields = await read(
      `return [...document.querySelectorAll('.item-draggabled input')].map((i) => i.id)`,
    );
    for (const [id, value] of [
      [fields[1], 3],
      [fields[3], 8],
    ]) {
      await tabTo(`#${id}`);
      await typeOver(value);
    }
    await tabTo('#cycle-field');
    await typeOver(2);
    await tabTo('#btn-play');
    // Whether Siguiente or +30 s is ever disabled while the run goes on: a
    // button disabled for a moment turns a press away, though the moment may
    // be too short to catch by looking at it alone.
    await read(`window.__disabledInRun = [];
      new MutationObserver((changes) => {
        for (const c of changes)
          if (c.target.disabled || c.target.getAttribute('aria-disabled') === 'true')
            __disabledInRun.push(c.target.id);
      }).observe(document.querySelector('.setbuttons'), {
        subtree: true,
        attributeFilter: ['disabled', 'aria-disabled'],
      });`);
    await keys(Key.ENTER);
    await tabTo('#btn-next');
    // The cycle's end passes with the focus on Siguiente.
    await waitFor(
      async () => (await live()).at(-1) === 'Ciclo 2 de 2. Sentadillas, 3 segundos',
      20000,
      'the second cycle',
    );
    assert.ok(await focusMatches('#btn-next'), `after the cycle's end: ${await focused()}`);
    assert.deepEqual(await read('return __disabledInRun'), [], 'disabled during the run');
    // Space presses Siguiente, it does not pause the run.
    await keys(Key.SPACE);
    await waitFor(
      async () => (await live()).at(-1) === 'Sentadillas, 8 segundos',
      5000,
      'the skip to the last entry',
    );
    assert.equal(await read("return document.getElementById('btn-play').textContent"), 'Pause');
    await keys(Key.TAB);
    assert.ok(await focusMatches('#btn-extend'), await focused());
    await keys(Key.ENTER);
    await waitFor(
      async () =>
        /^30 segundos más\. Sentadillas, quedan 3\d segundos$/.test((await live()).at(-1)),
      5000,
      '+30 s said',
    );
    await keys(Key.SPACE); // +30 s again, on the button with the focus
    await waitFor(
      async () =>
        /^30 segundos más\. Sentadillas, quedan 1 minuto y \d+ segundos?$/.test(
          (await live()).at(-1),
        ),
      5000,
      '+30 s said again',
    );
    assert.equal(await read("return document.getElementById('btn-play').textContent"), 'Pause');
    await keys('r');
    await waitFor(() => read("return !document.getElementById('cycle-field').disabled"), 5000, 'R');
  });

  test('deleting routines leaves the focus in Rutinas, where Escape still works', async () => {
    // Two more routines; each "Eliminar" hands the focus to the next, the
    // last to the name field, and Escape still closes the dialog.
    await tabTo('.btn-routines');
    await keys(Key.ENTER);
    await waitFor(() => focusMatches('#routine-name'), 5000, 'the routine name field');
    await keys('Brazos', Key.ENTER);
    await waitFor(
      () => focusMatches('[aria-label="Eliminar Brazos"], #routine-name'),
      5000,
      'saved',
    );
    const names = () =>
      read("return [...document.querySelectorAll('.routine-name')].map((e) => e.textContent)");
    await waitFor(async () => (await names()).length === 2, 5000, 'two routines');
    const [first, second] = await names();
    await tabTo(`[aria-label="Eliminar ${first}"]`);
    await keys(Key.ENTER);
    await waitFor(async () => (await names()).length === 1, 5000, 'one routine');
    assert.ok(await focusMatches(`[aria-label="Eliminar ${second}"]`), await focused());
    await keys(Key.ENTER);
    await waitFor(async () => (await names()).length === 0, 5000, 'no routine');
    assert.ok(await focusMatches('#routine-name'), await focused());
    await keys(Key.ESCAPE);
    await waitFor(() => read("return !document.getElementById('form-routines')"), 5000, 'closed');
    assert.ok(await focusMatches('.btn-routines'), await focused());
  });

  test('closing notes with × keeps the focus on the next note, then where it was', async () => {
    // Two notes: what Delete and Alt+↓ on a card answer while a run holds the board.
    await tabTo('#btn-play');
    await keys(Key.ENTER);
    await keys(Key.SPACE); // paused at once: the board stays held
    await tabTo('.item-draggabled');
    await keys(Key.DELETE);
    await withAlt(Key.ARROW_DOWN);
    const notes = () => read("return document.querySelectorAll('.page-note button').length");
    await waitFor(async () => (await notes()) === 2, 5000, 'two notes');
    await tabTo('.page-note button');
    await keys(Key.ENTER);
    await waitFor(async () => (await notes()) === 1, 5000, 'one note closed');
    assert.ok(await focusMatches('.page-note button'), `the other ×: ${await focused()}`);
    await keys(Key.ENTER);
    await waitFor(async () => (await notes()) === 0, 5000, 'both closed');
    assert.equal(await read('return document.activeElement === document.body'), false);
    await keys('r');
  });

  test('the Registro\'s X gives the focus back to "Registro"', async () => {
    await tabTo('#log-open');
    await keys(Key.ENTER);
    await waitFor(() => read("return !!document.getElementById('training-log')"), 5000, 'log');
    await tabTo('#training-log .log-header button');
    await keys(Key.ENTER);
    await waitFor(() => read("return !document.getElementById('training-log')"), 5000, 'closed');
    assert.ok(await focusMatches('#log-open'), await focused());
  });
});

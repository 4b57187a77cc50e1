// A template from "Rutinas" filling the board, and the gym view driven from
// the keyboard as a person across the room would: F11 in, Space, N and + at
// work inside it, Escape out.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { makeDirs, startApp } from './lib/app.mjs';
import { waitFor } from './lib/wait.mjs';

describe('templates and the gym view', () => {
  let app, folder;
  const script = (source, ...args) => app.driver.executeScript(source, ...args);
  const press = (...keys) =>
    app.driver
      .actions()
      .sendKeys(...keys)
      .perform();
  const gym = () =>
    script(`const v = document.getElementById('gym-view');
      return v && { tone: v.className, name: v.querySelector('.gym-name').textContent,
        time: v.querySelector('.gym-time').textContent, next: v.querySelector('.gym-next').textContent,
        cycle: v.querySelector('.gym-cycle').textContent, height: innerHeight,
        digits: v.querySelector('.gym-time').getBoundingClientRect().height };`);

  before(async () => {
    const dirs = await makeDirs();
    folder = path.join(dirs.data, 'com.corvane.app');
    await mkdir(folder, { recursive: true, mode: 0o700 });
    await writeFile(path.join(folder, 'list.txt'), 'Plancha;Descanso');
    app = await startApp({ dirs });
    await waitFor(
      () => script("return !!document.getElementById('item-1')"),
      15000,
      'the catalogue',
    );
  });

  after(async () => {
    await app?.stop();
  });

  test('Tabata fills the board; the catalogue gets only what it lacked', async () => {
    await (await app.driver.findElement(By.css('.btn-routines'))).click();
    // The dialog comes with its part after the first drawing (and the music part it waits for).
    const tabata = await waitFor(
      async () =>
        (await app.driver.findElements(By.css('[aria-label="Cargar la plantilla Tabata"]')))[0],
      10000,
      'the Rutinas dialog',
    );
    await tabata.click();
    const board = await waitFor(
      () =>
        script(`const cards = [...document.querySelectorAll('.item-draggabled')];
          return cards.length === 2 && !document.getElementById('form-routines') && {
            entries: cards.map((c) => [c.querySelector('.item-time-minutes input').value,
              c.querySelector('.item-time-seconds input').value, c.textContent.includes('Trabajo')]),
            cycles: document.getElementById('cycle-field').value };`),
      10000,
      'the template on the board',
    );
    assert.deepEqual(board, {
      entries: [
        ['0', '20', true],
        ['0', '10', false],
      ],
      cycles: '8',
    });
    await waitFor(
      async () =>
        (await readFile(path.join(folder, 'list.txt'), 'utf8')) === 'Plancha;Descanso;Trabajo',
      10000,
      'the missing item added to the list file',
    );
  });

  test('F11 opens the gym view; Space, N and + work inside it; Escape leaves', async () => {
    await press(Key.F11);
    const idle = await waitFor(gym, 5000, 'the gym view');
    assert.deepEqual([idle.name, idle.time, idle.cycle], ['Trabajo', '0:20', '8 ciclos']);
    assert.ok(idle.digits >= idle.height / 3, `digits ${idle.digits} px of ${idle.height}`);
    // The page under the view is out of reach: Tab goes round the view's own buttons.
    const inView = () =>
      script(`const e = document.activeElement;
        return document.getElementById('gym-view').contains(e) ? null : e.outerHTML.slice(0, 80)`);
    const reached = new Set();
    for (let i = 0; i < 8; i += 1) {
      if (i < 4) await press(Key.TAB);
      else
        await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
      assert.equal(await inView(), null, `Tab ${i + 1} left the gym view`);
      reached.add(await script('return document.activeElement.textContent'));
    }
    assert.ok(reached.has('Salir') && reached.has('Play'), [...reached].join(', '));
    assert.equal(
      await script(
        "return [...document.querySelectorAll('#container-main, footer, #top-actions')].every((e) => e.closest('[inert][aria-hidden=\"true\"]'))",
      ),
      true,
      'the page under the view is inert and hidden from screen readers',
    );
    await script("document.getElementById('gym-view').focus()");

    await press(' ');
    const running = await waitFor(
      async () => (await gym())?.tone.includes('gym-running') && (await gym()),
      5000,
      'the running colour',
    );
    assert.deepEqual(
      [running.name, running.next, running.cycle],
      ['Trabajo', 'Después: Descanso', 'Ciclo 1 de 8'],
    );
    assert.equal(
      await script("return getComputedStyle(document.getElementById('gym-view')).backgroundColor"),
      'rgb(255, 159, 107)',
    );

    await press('n');
    await waitFor(async () => (await gym()).name === 'Descanso', 5000, 'Next to Descanso');
    await press('+');
    await waitFor(
      async () => ['0:40', '0:39'].includes((await gym()).time),
      5000,
      '30 s more for Descanso',
    );

    await press(Key.ESCAPE);
    await waitFor(async () => (await gym()) === null, 5000, 'the gym view closed');
    assert.equal(await script("return document.getElementById('btn-play').textContent"), 'Pause');
    await press(Key.F11);
    await waitFor(gym, 5000, 'the gym view again');
    await press(Key.F11);
    await waitFor(async () => (await gym()) === null, 5000, 'F11 leaves it too');
    await press('r');
  });
});

// The window around the page: the browser's reload keys do not reload it, so a
// running routine is never lost to F5 or Ctrl+R (the context menu's entries are
// checked natively, tests/native/shell_pieces_test.cpp).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { startApp } from './lib/app.mjs';
import { setUpRoutine } from './lib/routine.mjs';
import { sleep } from './lib/wait.mjs';

let app;
before(async () => {
  app = await startApp();
  await app.invoke('create_file_list', { text: 'Sentadillas', nameFile: 'list.txt' });
  await app.driver.navigate().refresh();
});
after(async () => app?.stop());

test('F5, Ctrl+R and Ctrl+Shift+R leave the page and its running routine alone', async () => {
  const { driver } = app;
  await setUpRoutine(driver, [[0, 40]], 1);
  await driver.executeScript(`window.__same = 'this document'; window.__keys = [];
    document.activeElement.blur();
    addEventListener('keydown', (e) => __keys.push((e.ctrlKey ? 'Ctrl+' : '') + (e.shiftKey ? 'Shift+' : '') + e.key));`);
  await driver.findElement({ css: '#btn-play' }).click();
  const chords = [
    [Key.F5],
    [Key.CONTROL, 'r'],
    [Key.CONTROL, Key.SHIFT, 'r'],
    [Key.CONTROL, Key.F5],
  ];
  for (const chord of chords) {
    const modifiers = chord.slice(0, -1);
    let actions = driver.actions();
    for (const key of modifiers) actions = actions.keyDown(key);
    actions = actions.sendKeys(chord.at(-1));
    for (const key of modifiers.reverse()) actions = actions.keyUp(key);
    await actions.perform();
    await sleep(500); // a reload would have started by now
    const state = await driver.executeScript(
      "return { same: window.__same, caption: document.getElementById('btn-play').textContent }",
    );
    assert.deepEqual(state, { same: 'this document', caption: 'Pause' }, JSON.stringify(chord));
  }
  // The keys did reach the web view: the page saw each of them.
  assert.deepEqual(
    await driver.executeScript('return window.__keys.filter((k) => /(^|[+])(F5|r|R)$/.test(k))'),
    ['F5', 'Ctrl+r', 'Ctrl+Shift+R', 'Ctrl+F5'],
  );
  await driver.findElement({ css: '#btn-reset' }).click();
});

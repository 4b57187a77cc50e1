import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCatalogueStore } from '../../page/src/catalogue/store.js';
import { createCatalogue } from '../../page/src/catalogue/model.js';
import { wrapTarget } from '../../page/src/ground/dialog.js';

// The page's start-up load against a list file whose read answers late, with
// the user changing the catalogue before the answer arrives.
function start(fileText, readDelay) {
  const fs = { text: fileText };
  const invoke = async (cmd, args) => {
    if (cmd === 'read_file_list') {
      const text = fs.text;
      await new Promise((r) => setTimeout(r, readDelay));
      return text;
    }
    fs.text = args.text;
    return null;
  };
  const session = {
    map: new Map([['saveOnline', 'false']]),
    getItem(k) {
      return this.map.get(k) ?? null;
    },
    setItem(k, v) {
      this.map.set(k, v);
    },
  };
  const store = createCatalogueStore({ invoke, session });
  const catalogue = createCatalogue();
  const shown = { names: [] };
  const load = () => {
    const mark = catalogue.beginLoad();
    return store
      .load((names) => catalogue.applyLoad(mark, names))
      .then((names) => {
        if (names !== null) shown.names = names;
      })
      .finally(() => catalogue.endLoad());
  };
  const add = (name) => {
    shown.names = catalogue.add(name);
    return store.add(name);
  };
  const remove = (position) => {
    shown.names = catalogue.remove(position);
    return store.replace(() => catalogue.names);
  };
  return { fs, load, add, remove, shown };
}

test('changes made before the start-up load answers are kept, on screen and in the file', async () => {
  const rows = [
    {
      name: 'an item added',
      steps: (c) => [c.add('Burpees')],
      shown: ['x', 'y', 'Burpees'],
      file: 'x;y;Burpees',
    },
    {
      name: 'two added, one removed',
      steps: (c) => [c.add('A'), c.add('B'), c.remove(0)],
      shown: ['x', 'y', 'B'],
      file: 'x;y;B',
    },
    {
      name: 'the only addition removed',
      steps: (c) => [c.add('A'), c.remove(0)],
      shown: ['x', 'y'],
      file: 'x;y',
    },
  ];
  for (const { name, steps, shown, file } of rows) {
    const c = start('x;y', 20);
    const loads = [c.load(), c.load()]; // the page starts the load twice
    const done = steps(c);
    await Promise.all([...loads, ...done]);
    assert.deepEqual(c.shown.names, shown, name);
    assert.equal(c.fs.text, file, name);
  }
});

test('Tab wraps inside the add-item form', () => {
  const [field, button, outside] = ['field', 'button', 'outside'];
  const rows = [
    [button, false, field],
    [field, true, button],
    [field, false, null],
    [button, true, null],
    [outside, false, field],
    [outside, true, button],
  ];
  for (const [active, backwards, target] of rows) {
    assert.equal(
      wrapTarget([field, button], active, backwards),
      target,
      `${active} ${backwards ? 'shift+tab' : 'tab'}`,
    );
  }
  assert.equal(wrapTarget([], field, false), null);
});

test('the catalogue announces every change, and what it shows is its own names', () => {
  const catalogue = createCatalogue();
  const drawn = [];
  const stop = catalogue.subscribe(() => drawn.push(catalogue.names));
  const mark = catalogue.beginLoad();
  catalogue.add('Burpees');
  catalogue.applyLoad(mark, ['x', 'y']);
  catalogue.endLoad();
  catalogue.remove(0);
  assert.deepEqual(drawn, [['Burpees'], ['x', 'y', 'Burpees'], ['y', 'Burpees']]);
  assert.equal(catalogue.names, catalogue.names, 'unchanged names are the same array');
  stop();
  catalogue.add('z');
  assert.equal(drawn.length, 3, 'no announcement after unsubscribing');
});

// The desktop's actions as the window's keys, and the shortcuts' state as the
// native side reports it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createShortcutsState, pressFor } from '../../page/src/desktop/actions.js';

test('each desktop action is one key of the window; nothing else is', () => {
  const cases = [
    ['playpause', 'first'],
    ['next', 'next'],
    ['extend', 'extend'],
    ['reset', 'reset'],
    ['gym', 'gym'],
    ['previous', null],
    ['toString', null],
    ['constructor', null],
    ['', null],
    [undefined, null],
    [{ action: 'next' }, null],
  ];
  for (const [action, press] of cases) assert.equal(pressFor(action), press, String(action));
});

test('the shortcuts state keeps what the native side said, and only that', () => {
  const state = createShortcutsState();
  let told = 0;
  state.subscribe(() => told++);
  assert.deepEqual(state.state, { status: 'unknown', reason: null, shortcuts: [] });

  state.take({
    status: 'bound',
    reason: null,
    shortcuts: [{ id: 'next', description: 'Siguiente', trigger: 'Ctrl+Alt+N' }, null, { id: 3 }],
  });
  assert.equal(told, 1);
  assert.deepEqual(state.state.shortcuts, [
    { id: 'next', description: 'Siguiente', trigger: 'Ctrl+Alt+N' },
  ]);

  // A malformed detail changes nothing and tells nobody.
  for (const detail of [undefined, null, {}, { status: 3 }]) state.take(detail);
  assert.equal(told, 1);

  state.take({ status: 'unavailable', reason: 'sin portal', shortcuts: 'no' });
  assert.deepEqual(state.state, { status: 'unavailable', reason: 'sin portal', shortcuts: [] });
  assert.equal(told, 2);
});

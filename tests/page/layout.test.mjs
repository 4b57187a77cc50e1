import { test } from 'node:test';
import assert from 'node:assert/strict';
import { panelsFromWindowSize, panelStyles } from '../../page/src/app/layout.js';

test('panel sizes from window sizes, in CSS pixels', () => {
  const rows = [
    // [physical size, devicePixelRatio, board style, list style]
    [[1280, 800], 1, { width: '1060px', height: '591px' }, { height: '590.5px' }],
    [[1024, 768], 1, { width: '804px', height: '559px' }, { height: '558.5px' }],
    [[1536, 1152], 1.5, { width: '804px', height: '559px' }, { height: '558.5px' }],
    [[2560, 1600], 2, { width: '1060px', height: '591px' }, { height: '590.5px' }],
  ];
  for (const [size, ratio, board, list] of rows) {
    assert.deepEqual(
      panelStyles(panelsFromWindowSize(size, ratio)),
      { board, list },
      `${size} at ${ratio}`,
    );
  }
});

test('before any answer the board is 0 wide and negative heights are left out', () => {
  assert.deepEqual(panelStyles({ panelWidth: 0, panelHeight: 0 }), {
    board: { width: '0px' },
    list: {},
  });
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createNotes } from '../../page/src/ground/notes.js';

test('tell: an alert only for a click while nothing runs, a note otherwise', () => {
  const alerts = [];
  const notes = createNotes({ alert: (text) => alerts.push(text) });
  notes.tell('clicked, idle');
  notes.tell('background, idle', { background: true });
  notes.setRunning(true);
  notes.tell('clicked, running');
  notes.setRunning(false);
  notes.tell('clicked, idle again');
  assert.deepEqual(alerts, ['clicked, idle', 'clicked, idle again']);
  assert.deepEqual(
    notes.list.map((n) => n.text),
    ['background, idle', 'clicked, running'],
  );
});

test('notes: the same text again moves to the end, dismiss removes one, listeners hear both', () => {
  const notes = createNotes({ alert: () => assert.fail('no alert') });
  let heard = 0;
  const stop = notes.subscribe(() => heard++);
  const a = notes.show('uno', { title: 'A' });
  notes.show('dos', { title: 'A' });
  notes.show('uno', { title: 'A' });
  assert.deepEqual(
    notes.list.map((n) => n.text),
    ['dos', 'uno'],
  );
  notes.dismiss(a); // already replaced: nothing changes
  assert.equal(notes.list.length, 2);
  notes.dismiss(notes.list[0].id);
  assert.deepEqual(
    notes.list.map((n) => n.text),
    ['uno'],
  );
  stop();
  notes.show('tres');
  assert.equal(heard, 4);
});

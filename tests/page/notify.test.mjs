import { test } from 'node:test';
import assert from 'node:assert/strict';
import { notificationFor, createNotifier } from '../../page/src/timer/notify.js';

const entries = [
  { name: 'Sentadillas', minutes: '0', seconds: '45' },
  { name: ' Plancha ', minutes: '1', seconds: '0' },
];
const finish = (index, tone) => ({ type: 'entry', index, tone });

test('what a finish announces: the entry done and the next one with its time', () => {
  const rows = [
    [finish(0, 'entry'), 3, { title: 'Sigue: Plancha 1:00', body: 'Terminó Sentadillas.' }],
    [
      finish(1, 'cycle'),
      3,
      {
        title: 'Ciclo terminado: quedan 2 ciclos',
        body: 'Terminó Plancha. Sigue: Sentadillas 0:45',
      },
    ],
    [
      finish(1, 'cycle'),
      2,
      { title: 'Ciclo terminado: queda 1 ciclo', body: 'Terminó Plancha. Sigue: Sentadillas 0:45' },
    ],
    [
      finish(1, 'routine'),
      1,
      { title: 'Rutina terminada', body: 'Terminó Plancha. ¡Buen trabajo!' },
    ],
    [{ type: 'beep', index: 0 }, 1, null],
    [{ type: 'cycle', cyclesLeft: 1 }, 1, null],
  ];
  for (const [event, cyclesLeft, note] of rows)
    assert.deepEqual(notificationFor(event, entries, cyclesLeft), note, JSON.stringify(event));
});

test('notifications only while hidden, one replacing the other, failures swallowed', () => {
  const shown = [];
  let hidden = false;
  class FakeNotification {
    static permission = 'granted';
    constructor(title, options) {
      this.title = title;
      this.options = options;
      this.closed = false;
      shown.push(this);
    }
    close() {
      this.closed = true;
    }
  }
  const notifier = createNotifier({ hidden: () => hidden, Notify: FakeNotification });
  notifier.handle([finish(0, 'entry')], entries, 2);
  assert.equal(shown.length, 0, 'the window is shown: no notification');
  hidden = true;
  notifier.handle([finish(0, 'entry')], entries, 2);
  notifier.handle([finish(1, 'cycle')], entries, 2);
  assert.deepEqual(
    shown.map((n) => [n.title, n.options.tag, n.closed]),
    [
      ['Sigue: Plancha 1:00', 'corvane-timer', true],
      ['Ciclo terminado: queda 1 ciclo', 'corvane-timer', false],
    ],
  );
  notifier.clear();
  assert.equal(shown[1].closed, true);

  FakeNotification.permission = 'denied';
  notifier.handle([finish(0, 'entry')], entries, 2);
  assert.equal(shown.length, 2, 'without permission nothing is shown');
  const broken = createNotifier({
    hidden: () => true,
    Notify: Object.assign(
      function Broken() {
        throw new Error('no daemon');
      },
      { permission: 'granted' },
    ),
  });
  const real = console.error;
  console.error = () => {};
  try {
    assert.doesNotThrow(() => broken.handle([finish(0, 'entry')], entries, 2));
  } finally {
    console.error = real;
  }
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pressAnnouncement,
  spokenDuration,
  tickAnnouncement,
} from '../../page/src/timer/runTexts.js';
import { KEPT_MESSAGES, createLiveRegion, followNotes } from '../../page/src/ground/liveRegion.js';
import { createNotes } from '../../page/src/ground/notes.js';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { createRoutineTimer } from '../../page/src/timer/routineTimer.js';
import { handTicker } from './timer_fakes.mjs';

const entry = (name, minutes, seconds) => ({
  name,
  minutes: String(minutes),
  seconds: String(seconds),
});
const ENTRIES = [entry(' Plancha ', 0, 30), entry('Sentadillas', 1, 5)];

test('durations are said in whole seconds, rounded up, singular and plural', () => {
  const cases = [
    [0, '0 segundos'],
    [1, '1 segundo'],
    [1000, '1 segundo'],
    [29_001, '30 segundos'],
    [60_000, '1 minuto'],
    [61_000, '1 minuto y 1 segundo'],
    [125_000, '2 minutos y 5 segundos'],
    [-5, '0 segundos'],
  ];
  for (const [ms, text] of cases) assert.equal(spokenDuration(ms), text, `${ms} ms`);
});

test("each tick's events become one text; beeps and a cycle's last finish say nothing", () => {
  const state = { entries: ENTRIES, cycles: 3 };
  const cases = [
    [[], null],
    [[{ type: 'beep', index: 0, left: 3 }], null],
    [[{ type: 'entry', index: 0, tone: 'entry' }], 'Sentadillas, 1 minuto y 5 segundos'],
    [[{ type: 'entry', index: 1, tone: 'cycle' }], null],
    [[{ type: 'cycle', cyclesLeft: 2 }], 'Ciclo 2 de 3. Plancha, 30 segundos'],
    [[{ type: 'cycle', cyclesLeft: 1 }], 'Ciclo 3 de 3. Plancha, 30 segundos'],
    [[{ type: 'entry', index: 1, tone: 'routine' }], null],
    [[{ type: 'cycle', cyclesLeft: 0 }], null],
    [[{ type: 'routine' }], 'Rutina terminada'],
    [
      [
        { type: 'beep', index: 0, left: 1 },
        { type: 'entry', index: 0, tone: 'entry' },
      ],
      'Sentadillas, 1 minuto y 5 segundos',
    ],
  ];
  for (const [events, text] of cases)
    assert.equal(tickAnnouncement(events, state), text, JSON.stringify(events));
});

test('presses: a fresh run names its first cycle and entry; a resume and +30 s say the time left, Previous the entry again', () => {
  const state = { entries: ENTRIES, cycles: 3, current: { index: 1, leftMs: 11_500 } };
  const cases = [
    ['play', true, state, 'Ciclo 1 de 3. Plancha, 30 segundos'],
    ['play', true, { ...state, cycles: 1 }, 'Plancha, 30 segundos'],
    ['play', false, state, 'Sentadillas, quedan 12 segundos'],
    [
      'play',
      false,
      { ...state, current: { index: 1, leftMs: 900 } },
      'Sentadillas, queda 1 segundo',
    ],
    ['play', false, { ...state, current: { index: 0, leftMs: 60_000 } }, 'Plancha, queda 1 minuto'],
    [
      'play',
      false,
      { ...state, current: { index: 1, leftMs: 60_500 } },
      'Sentadillas, quedan 1 minuto y 1 segundo',
    ],
    ['play', false, { ...state, current: null }, null],
    ['pause', false, state, 'En pausa'],
    ['reset', false, state, 'Rutina reiniciada'],
    ['extend', false, state, '30 segundos más. Sentadillas, quedan 12 segundos'],
    ['extend', false, { ...state, current: null }, null],
    [
      'previous',
      false,
      { ...state, current: { index: 0, leftMs: 30_000 } },
      'De nuevo. Plancha, 30 segundos',
    ],
    ['previous', false, { ...state, current: null }, null],
  ];
  for (const [action, fresh, s, text] of cases)
    assert.equal(pressAnnouncement(action, fresh, s), text, `${action} ${fresh}`);
});

// The texts against the real timer: a two-cycle run of two short entries,
// ticked by hand on a fake clock, says each change once and nothing per second.
test('a real run of the timer says each change once, in order', () => {
  let clock = 0;
  const timer = new IntervalTimer({ now: () => clock, countIn: true });
  const entries = [entry('A', 0, 2), entry('B', 0, 3)];
  timer.setCycleText('2');
  timer.pressFirst(entries);
  const said = [pressAnnouncement('play', true, { entries, cycles: timer.cycleCount })];
  while (timer.phase !== 'finished' && clock < 60_000) {
    clock += 50;
    const text = tickAnnouncement(timer.tick(entries), { entries, cycles: timer.cycleCount });
    if (text) said.push(text);
  }
  assert.deepEqual(said, [
    'Ciclo 1 de 2. A, 2 segundos',
    'B, 3 segundos',
    'Ciclo 2 de 2. A, 2 segundos',
    'B, 3 segundos',
    'Rutina terminada',
  ]);
});

// The page's timer as the page root hears it: +30 s and Previous, from a
// button, a key or the desktop's media keys, reach the live region like a press.
test('+30 s and Previous of the real timer are said; refused ones say nothing', () => {
  const rig = { t: 0 };
  const entries = [entry('A', 0, 10), entry('B', 0, 20)];
  const said = [];
  const timer = createRoutineTimer({
    getEntries: () => entries,
    reactions: () => ({
      onPress: (action, fresh) =>
        said.push(
          pressAnnouncement(action, fresh, {
            entries,
            cycles: timer.model.cycleCount,
            current: timer.model.current(entries),
          }),
        ),
    }),
    now: () => rig.t,
    sound: { play: () => 'played', hold() {}, release() {}, prepare() {} },
    notifier: { handle() {}, clear() {} },
    makeTicker: handTicker(rig),
    page: {
      hidden: () => false,
      setTitle() {},
      alert() {},
      keepAwake: async () => {},
      later: (fn) => fn(),
    },
  });
  timer.setCycleText('1');
  assert.equal(timer.pressExtend(), false, 'nothing runs yet');
  timer.pressFirst();
  rig.runUntil(4_000);
  assert.equal(timer.pressExtend(), true);
  rig.runUntil(12_000);
  assert.equal(timer.pressPrevious(), true);
  rig.runUntil(24_000); // A again from 12 s, B from 22 s
  assert.equal(timer.pressPrevious(), true, 'B, 2 s after its start: back to A');
  assert.deepEqual(said, [
    'A, 10 segundos',
    '30 segundos más. A, quedan 36 segundos',
    'De nuevo. A, 10 segundos',
    'De nuevo. A, 10 segundos',
  ]);
});

test('the region keeps the last messages, each with its own id; empty ones are not said', () => {
  const region = createLiveRegion();
  let heard = 0;
  region.subscribe(() => heard++);
  region.say(null);
  region.say('');
  assert.equal(heard, 0);
  const texts = ['uno', 'dos', 'dos', 'tres', 'cuatro'];
  for (const text of texts) region.say(text);
  assert.equal(heard, texts.length);
  assert.deepEqual(
    region.messages.map((m) => m.text),
    texts.slice(-KEPT_MESSAGES),
  );
  assert.equal(new Set(region.messages.map((m) => m.id)).size, KEPT_MESSAGES);
});

test('every new note is said once with its title; one shown again is said again', () => {
  const notes = createNotes({ alert: () => assert.fail('no alert') });
  notes.show('ya estaba', { title: 'Antes' });
  const said = [];
  followNotes(notes, (text) => said.push(text));
  notes.show('No se pudo guardar.', { title: 'Rutinas' });
  notes.setRunning(true);
  notes.tell('No se puede eliminar un item');
  notes.dismiss(notes.list[0].id);
  notes.show('No se pudo guardar.', { title: 'Rutinas' });
  assert.deepEqual(said, [
    'Rutinas: No se pudo guardar.',
    'Aviso: No se puede eliminar un item',
    'Rutinas: No se pudo guardar.',
  ]);
});

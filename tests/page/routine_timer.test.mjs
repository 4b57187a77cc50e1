import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRoutineTimer } from '../../page/src/timer/routineTimer.js';
import { ALERT_EMPTY_FIELDS } from '../../page/src/timer/model.js';
import { APP_NAME } from '../../page/src/timer/title.js';
import { handTicker } from './timer_fakes.mjs';

// The timer's owner with every outside piece faked: a clock and a ticker
// woken by hand (`rig.runUntil(ms)`), a silent sound, the window's title and the screen-awake
// requests recorded. `seen` lists the announcements and the reactions in the
// order they came.
function makeRig(entries, { cycles = '1', countIn = false, withTell = true, voice = null } = {}) {
  const rig = { t: 0, entries, seen: [], titles: [], awake: [], alerts: [] };
  const reactions = {
    onRunStart: () => rig.seen.push('start'),
    onRunReset: (cycleMs) => rig.seen.push(`reset ${cycleMs}`),
    onPress: (action, fresh) => rig.seen.push(`press ${action}${fresh ? ' fresh' : ''}`),
    onTick: (events) =>
      events.length > 0 && rig.seen.push(`tick ${events.map((e) => e.type).join(',')}`),
    onRunning: (flag) => rig.seen.push(`running ${flag}`),
    onSleepNote: (text) => rig.seen.push(`note ${text}`),
  };
  if (withTell) reactions.tell = (text) => rig.seen.push(`tell ${text}`);
  rig.timer = createRoutineTimer({
    getEntries: () => rig.entries,
    reactions: () => reactions,
    now: () => rig.t,
    sound: { play: () => 'played', hold() {}, release() {}, prepare() {} },
    notifier: { handle() {}, clear() {} },
    voice,
    makeTicker: handTicker(rig),
    page: {
      hidden: () => false,
      setTitle: (text) => rig.titles.push(text),
      alert: (text) => rig.alerts.push(text),
      keepAwake: async (flag) => rig.awake.push(flag),
      later: (fn) => fn(),
    },
  });
  rig.timer.subscribe(() => rig.seen.push('changed'));
  rig.timer.setCycleText(cycles);
  rig.timer.setCountIn(countIn);
  rig.seen.length = 0;
  rig.take = () => rig.seen.splice(0);
  return rig;
}

const entry = (name, seconds) => ({ name, minutes: '0', seconds: String(seconds) });

test('presses are announced, then reach the reactions; the board is held from Play until Reset', () => {
  const rig = makeRig([entry('Plancha', 5), entry('Sentadillas', 5)]);
  const { timer } = rig;
  assert.equal(timer.running, false);

  timer.pressFirst();
  assert.deepEqual(rig.take(), ['running true', 'changed', 'start', 'press play fresh']);
  assert.equal(timer.running, true);
  assert.equal(rig.titles.at(-1), `Plancha 0:05 — ${APP_NAME}`);
  assert.deepEqual(rig.awake, [true]);

  rig.runUntil(2_000);
  timer.pressFirst();
  assert.deepEqual(rig.take(), ['changed', 'press pause']);
  assert.equal(timer.model.caption, 'Play');
  assert.deepEqual(rig.awake, [true, false]);

  timer.pressReset();
  assert.deepEqual(rig.take(), ['running false', 'changed', 'reset 2000', 'press reset']);
  assert.equal(timer.running, false);
  assert.equal(rig.titles.at(-1), APP_NAME);
});

test('a refused press is told and announced, and nothing else happens', () => {
  for (const withTell of [true, false]) {
    const rig = makeRig([entry('Plancha', '')], { withTell });
    rig.timer.pressFirst();
    rig.timer.pressReset();
    const told = withTell ? [`tell ${ALERT_EMPTY_FIELDS}`] : [];
    assert.deepEqual(rig.take(), ['changed', ...told, 'changed', ...told], `tell ${withTell}`);
    assert.deepEqual(rig.alerts, withTell ? [] : [ALERT_EMPTY_FIELDS, ALERT_EMPTY_FIELDS]);
    assert.equal(rig.timer.running, false);
  }
});

test('finishes are announced, beeps only reach onTick; the end stops the run but keeps the board held', () => {
  const rig = makeRig([entry('Plancha', 4), entry('Sentadillas', 1)], { countIn: true });
  rig.timer.pressFirst();
  rig.take();
  rig.runUntil(1_000);
  assert.deepEqual(rig.take(), ['tick beep']);
  rig.runUntil(4_000);
  assert.deepEqual(rig.take(), ['tick beep', 'tick beep', 'changed', 'tick entry']);
  rig.runUntil(10_000);
  assert.deepEqual(rig.take(), [
    'changed',
    'tick entry',
    'changed',
    'tick cycle',
    'running false',
    'changed',
    'tick routine',
  ]);
  assert.equal(rig.timer.model.phase, 'finished');
  assert.equal(rig.timer.running, true, 'the board stays held until Reset');
  assert.deepEqual(rig.awake, [true, false]);
});

test('the desktop going to sleep pauses the run as Pause would; the note waits for the wake-up', () => {
  const rig = makeRig([entry('Plancha', 30)]);
  rig.timer.pressFirst();
  rig.runUntil(12_000);
  rig.take();
  rig.timer.sleepSignal(true);
  assert.deepEqual(rig.take(), ['changed', 'press pause']);
  assert.equal(rig.timer.model.phase, 'paused');
  rig.timer.sleepSignal(false);
  assert.deepEqual(rig.take(), [
    'note El equipo se suspendió durante la rutina: quedó en pausa en Plancha 0:18.',
  ]);
  rig.timer.sleepSignal(false);
  assert.deepEqual(rig.take(), [], 'the note is said once');
});

test('the cycle field and the count-in switch are announced', () => {
  const rig = makeRig([entry('Plancha', 5)]);
  rig.timer.setCycleText('3');
  rig.timer.setCountIn(true);
  assert.deepEqual(rig.take(), ['changed', 'changed']);
  assert.equal(rig.timer.model.cycleFieldValue, 3);
  assert.equal(rig.timer.model.countIn, true);
});

test('the coach is told the board at Play and each cycle as it begins, so it prepares the next', () => {
  const told = [];
  const voice = {
    routineChanged: (entries, cycles, { now, cycle }) => told.push({ cycles, now, cycle }),
    mode: () => 'tonos',
    half: () => false,
    audio: () => null,
  };
  const rig = makeRig([entry('Plancha', 5)], { cycles: '3', voice });
  told.length = 0;
  rig.timer.pressFirst();
  rig.runUntil(20_000);
  assert.deepEqual(
    told.filter((c) => c.now),
    [1, 2, 3].map((cycle) => ({ cycles: 3, now: true, cycle })),
  );
});

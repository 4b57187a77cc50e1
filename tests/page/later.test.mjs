import { test } from 'node:test';
import assert from 'node:assert/strict';
import { laterPart, standIn } from '../../page/src/ground/later.js';
import { createIdleModel } from '../../page/src/timer/idleModel.js';
import { createTimerStandIn } from '../../page/src/timer/useIntervalTimer.js';
import { createRoutineTimer } from '../../page/src/timer/routineTimer.js';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { handTicker } from './timer_fakes.mjs';

const flush = async () => {
  for (let i = 0; i < 10; i += 1) await new Promise((r) => setImmediate(r));
};

// A later part whose import starts only when asked: `started` tells whether it was.
function heldPart(module) {
  const held = { started: false };
  held.part = laterPart(
    () => {
      held.started = true;
      return Promise.resolve(module);
    },
    { soon: () => {} },
  );
  return held;
}

test('a stand-in keeps the queued calls in order, answers them from the real object, and hands its listeners over', async () => {
  const calls = [];
  const made = {
    value: 7,
    subscribe(listener) {
      this.listener = listener;
      return () => (this.listener = null);
    },
    add: (n) => {
      calls.push(`add ${n}`);
      return n * 2;
    },
    reset: () => calls.push('reset'),
    peek: () => 'real',
  };
  const held = heldPart({ make: () => made });
  const object = standIn(held.part, (module) => module.make(), {
    queued: ['add', 'reset'],
    early: {
      get value() {
        return 0;
      },
      peek: () => 'early',
    },
  });
  let heard = 0;
  object.subscribe(() => (heard += 1));
  assert.equal(held.started, false, 'nothing is imported before something needs it');
  assert.deepEqual([object.value, object.peek(), object.real], [0, 'early', null]);
  const answer = object.add(2);
  object.reset();
  object.add(3);
  assert.equal(held.started, true, 'a queued call starts the import');
  assert.deepEqual(calls, []);
  assert.equal(await answer, 4);
  await object.ready;
  assert.deepEqual(calls, ['add 2', 'reset', 'add 3']);
  assert.deepEqual([object.value, object.peek(), object.add(5)], [7, 'real', 10]);
  assert.equal(heard, 1, 'an early listener hears the real object come');
  made.listener();
  assert.equal(heard, 2, 'and then hears the real object');
});

test('a part that fails to come is told once; its stand-in drops what it kept and keeps nothing more', async () => {
  const told = [];
  let imports = 0;
  const part = laterPart(
    () => {
      imports += 1;
      return Promise.reject(new Error('chunk missing'));
    },
    { soon: () => {}, onFailure: (error) => told.push(error.message) },
  );
  let made = 0;
  const object = standIn(part, () => (made += 1), { queued: ['play', 'tick'] });
  const settled = (promise) =>
    Promise.race([promise.then(() => 'answered'), flush().then(() => 'waiting')]);
  const first = object.play(true);
  const second = object.tick([]);
  assert.equal(await part.failed.then((e) => e.message), 'chunk missing');
  assert.deepEqual([await settled(first), await settled(second)], ['answered', 'answered']);
  assert.equal(await first, undefined);
  // Later calls answer at once and ask for no second import.
  assert.equal(await settled(object.play(false)), 'answered');
  part.load();
  await flush();
  assert.deepEqual([imports, made, told], [1, 0, ['chunk missing']]);
  assert.equal(object.real, null);
});

test('the idle model draws the controls as an idle IntervalTimer does', () => {
  for (const text of ['', '0', '1', '3', '99', '150', '-2', 'x', '2.5']) {
    for (const count of [0, 1, 4]) {
      const idle = createIdleModel();
      const model = new IntervalTimer();
      idle.setCycleText(text);
      model.setCycleText(text);
      const entries = Array.from({ length: count }, (_, i) => ({
        name: `e${i}`,
        minutes: '0',
        seconds: '5',
      }));
      const read = (m) => ({
        phase: m.phase,
        caption: m.caption,
        display: m.display,
        cycleCount: m.cycleCount,
        countIn: m.countIn,
        cycleFieldValue: m.cycleFieldValue,
        cycleFieldEnabled: m.cycleFieldEnabled,
        buttons: m.buttonsEnabled(count),
        first: m.firstButtonEnabled(count),
        canMove: m.canMove(entries),
        current: m.current(entries),
        borders: m.borders(count),
      });
      assert.deepEqual(read(idle), read(model), `cycles "${text}", ${count} entries`);
    }
  }
});

// The page's timer before and after its engine comes, with the engine's
// outside pieces faked as in routine_timer.test.mjs.
function standInRig(entries) {
  const rig = { t: 0, entries, seen: [], tones: [] };
  const reactions = {
    onPress: (action, fresh) => rig.seen.push(`press ${action}${fresh ? ' fresh' : ''}`),
    onRunStart: () => rig.seen.push('start'),
  };
  const engine = {
    createRoutineTimer: (options) =>
      createRoutineTimer({
        ...options,
        now: () => rig.t,
        notifier: { handle() {}, clear() {} },
        makeTicker: handTicker(rig),
        page: {
          hidden: () => false,
          setTitle() {},
          alert: (text) => rig.seen.push(`alert ${text}`),
          keepAwake: async () => {},
          later: (fn) => fn(),
        },
      }),
  };
  rig.held = heldPart(engine);
  const sound = {
    play: (kind) => {
      rig.tones.push(`${kind} @${rig.t}`);
      return 'running';
    },
    hold() {},
    release() {},
    prepare() {},
  };
  const latest = { current: { entries, reactions } };
  rig.owner = createTimerStandIn(latest, { engine: rig.held.part, sound: () => sound });
  return rig;
}

test('presses, the cycle field and the switch before the engine comes are kept, and the run sounds as it would have', async () => {
  const rig = standInRig([
    { id: 1, name: 'A', minutes: '0', seconds: '2' },
    { id: 2, name: 'B', minutes: '0', seconds: '1' },
  ]);
  const { owner } = rig;
  owner.setCycleText('2');
  owner.setCountIn(false);
  assert.equal(owner.model.cycleFieldValue, 2, 'the field shows what was typed at once');
  assert.equal(owner.model.buttonsEnabled(2), true);
  assert.equal(rig.held.started, false, 'typing needs no engine');
  owner.pressFirst(); // Play
  owner.pressFirst(); // Pause
  owner.pressFirst(); // Play again
  assert.equal(rig.held.started, true, 'a press imports the engine at once');
  assert.equal(owner.model.phase, 'idle');
  await owner.ready;
  assert.ok(owner.model instanceof IntervalTimer, "the engine's model takes over");
  assert.deepEqual(
    [owner.model.cycleCount, owner.model.countIn, owner.model.phase, owner.running],
    [2, false, 'running', true],
  );
  assert.deepEqual(rig.seen, ['start', 'press play fresh', 'press pause', 'press play']);
  rig.runUntil(6000);
  assert.deepEqual(rig.tones, ['entry @2000', 'cycle @3000', 'entry @5000', 'routine @6000']);
  assert.equal(owner.model.phase, 'finished');
});

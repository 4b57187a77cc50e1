import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRoutineTimer } from '../../page/src/timer/routineTimer.js';
import { CUE_GAP_MS, LEAD_MS, SLACK_MS } from '../../page/src/timer/soundPlan.js';
import { patternMs } from '../../page/src/timer/sound.js';
import { END_PHRASE, HALF_PHRASE } from '../../page/src/coach/phrases.js';
import { handTicker } from './timer_fakes.mjs';

// The routine timer on a hand-woken ticker and a fake sound output whose
// audio clock is the test's clock: each scheduled sound records what, when
// it is to start (`at`) and when it was asked for (`asked`); a cancel
// succeeds only before it has started.
function makeRig(entries, { cycles = '1', countIn = false, mode = null, half = true } = {}) {
  const rig = { t: 0, entries, sounds: [], atOnce: [] };
  const schedule = (what, at) => {
    const record = { what, at, asked: rig.t, cancelled: false };
    rig.sounds.push(record);
    return {
      at,
      cancel() {
        if (rig.t >= at) return false;
        record.cancelled = true;
        return true;
      },
    };
  };
  const sound = {
    play: (kind) => {
      rig.atOnce.push({ what: kind, at: rig.t });
      return 'running';
    },
    playAt: (kind, at) => schedule(kind, at),
    playBufferAt: (buffer, at) => schedule(buffer.text, at),
    hold() {},
    release() {},
    prepare() {},
  };
  const voice = mode && {
    mode: () => mode,
    half: () => half,
    audio: (text) => ({ text, duration: 1 }),
  };
  rig.timer = createRoutineTimer({
    getEntries: () => rig.entries,
    now: () => rig.t,
    sound,
    voice,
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
  rig.timer.setCycleText(cycles);
  rig.timer.setCountIn(countIn);
  rig.heard = () => rig.sounds.filter((s) => !s.cancelled).map((s) => [s.what, s.at]);
  return rig;
}

const entry = (name, seconds, minutes = 0) => ({
  name,
  minutes: String(minutes),
  seconds: String(seconds),
});

test('each tone is scheduled at its moment once it is near, and only once', () => {
  const cases = [
    {
      countIn: false,
      heard: [
        ['entry', 1000],
        ['entry', 3000],
        ['cycle', 4000],
        ['entry', 5000],
        ['entry', 7000],
        ['routine', 8000],
      ],
    },
    {
      countIn: true,
      heard: [
        ['entry', 1000],
        ['beep', 2000],
        ['entry', 3000],
        ['cycle', 4000],
        ['entry', 5000],
        ['beep', 6000],
        ['entry', 7000],
        ['routine', 8000],
      ],
    },
  ];
  for (const { countIn, heard } of cases) {
    const rig = makeRig([entry('A', 1), entry('B', 2), entry('C', 1)], { cycles: '2', countIn });
    rig.timer.pressFirst();
    rig.runUntil(12_000);
    assert.equal(rig.timer.model.phase, 'finished');
    assert.deepEqual(rig.heard(), heard, `count-in ${countIn}`);
    assert.deepEqual(rig.atOnce, [], 'nothing left to the tick');
    for (const s of rig.sounds) {
      const ahead = s.at - s.asked;
      assert.ok(ahead >= LEAD_MS - 1 && ahead <= LEAD_MS + SLACK_MS, `${s.what}@${s.at} ${ahead}`);
    }
  }
});

test('pause and reset cancel what is scheduled; Play schedules it at its new moment', () => {
  const rig = makeRig([entry('A', 2), entry('B', 2)]);
  rig.timer.pressFirst();
  rig.runUntil(1800);
  assert.deepEqual(rig.heard(), [['entry', 2000]]);
  rig.timer.pressFirst(); // pause, 200 ms before the finish
  rig.runUntil(5000);
  assert.deepEqual(rig.heard(), [], 'cancelled');
  rig.timer.pressFirst(); // play: 200 ms left
  assert.deepEqual(rig.heard(), [['entry', 5200]]);
  rig.runUntil(6900);
  rig.timer.pressReset();
  assert.deepEqual(rig.heard(), [['entry', 5200]], 'the next one, 7200, is cancelled');
  rig.timer.pressFirst();
  rig.runUntil(20_000);
  assert.deepEqual(rig.heard().slice(1), [
    ['entry', 8900],
    ['routine', 10_900],
  ]);
  assert.deepEqual(rig.atOnce, []);
});

test('a tick that comes too late for the lead still gives the sound at once, never twice', () => {
  const rig = makeRig([entry('A', 1), entry('B', 1)]);
  rig.timer.pressFirst();
  // The page stalls: no wake-up until 80 ms after the first finish.
  rig.t = 1080;
  rig.wakeAt = null;
  rig.onTick();
  assert.deepEqual(rig.atOnce, [{ what: 'entry', at: 1080 }]);
  rig.runUntil(5000);
  assert.deepEqual(rig.heard(), [['routine', 2000]], 'the run keeps its own timing');
  assert.equal(rig.atOnce.length, 1);
});

test('the spoken cues: what is said when, by mode', () => {
  const tone = patternMs('entry');
  const entries = [entry('Plancha', 30), entry('Sentadillas', 0, 1)];
  const said = (rig) => rig.heard().filter(([what]) => !/^(entry|cycle|routine|beep)$/.test(what));
  const cases = [
    {
      mode: 'ambos',
      cycles: '2',
      half: true,
      cues: [
        ['Ciclo uno de dos. Plancha, treinta segundos', 0],
        [HALF_PHRASE, 15_000],
        ['Sentadillas, un minuto', 30_000 + tone + CUE_GAP_MS],
        [HALF_PHRASE, 60_000],
        ['Ciclo dos de dos. Plancha, treinta segundos', 90_000 + patternMs('cycle') + CUE_GAP_MS],
      ],
    },
    {
      mode: 'voz',
      cycles: '1',
      half: false,
      cues: [
        ['Plancha, treinta segundos', 0],
        ['Sentadillas, un minuto', 30_000],
        [END_PHRASE, 90_000],
      ],
      tones: 0,
    },
    { mode: 'tonos', cycles: '1', half: true, cues: [], tones: 2 },
  ];
  for (const { mode, cycles, half, cues, tones } of cases) {
    const rig = makeRig(entries, { mode, cycles, half });
    rig.timer.pressFirst();
    rig.runUntil(95_000);
    assert.deepEqual(said(rig).slice(0, cues.length), cues, mode);
    if (tones !== undefined) assert.equal(rig.heard().length - said(rig).length, tones, mode);
  }
});

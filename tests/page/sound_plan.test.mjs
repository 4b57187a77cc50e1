import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { createRoutineTimer } from '../../page/src/timer/routineTimer.js';
import {
  CUE_GAP_MS,
  LEAD_MS,
  SLACK_MS,
  START_LATE_MS,
  cycleOf,
} from '../../page/src/timer/soundPlan.js';
import { patternMs } from '../../page/src/timer/sound.js';
import {
  END_PHRASE,
  HALF_PHRASE,
  finishPhrase,
  startPhrase,
} from '../../page/src/routine/phrases.js';
import { MIN_FINISH_GAP_MS } from '../../page/src/timer/model.js';
import { createCoach } from '../../page/src/coach/coach.js';
import { handTicker } from './timer_fakes.mjs';

// fast-check is a devDependency of the page, installed in page/node_modules.
const fc = createRequire(new URL('../../page/package.json', import.meta.url))('fast-check');

// The routine timer on a hand-woken ticker and a fake sound output whose
// audio clock is the test's clock: each scheduled sound records what, when
// it is to start (`at`) and when it was asked for (`asked`); a cancel
// succeeds only before it has started. With `skew` the audio clock runs that
// many ms ahead of the page's, as its mapping may. `rig.finishes` lists the
// model's finish events with the clock time of their tick and their cycle.
// The voice is `coach` when given, else a stand-in speaking in `mode`.
function makeRig(
  entries,
  { cycles = '1', countIn = false, mode = null, half = true, skew = 0, coach = null } = {},
) {
  const rig = { t: 0, entries, sounds: [], atOnce: [], finishes: [] };
  const schedule = (what, at) => {
    const record = { what, at, asked: rig.t, cancelled: false };
    rig.sounds.push(record);
    return {
      at,
      cancel() {
        if (rig.t + skew >= at) return false;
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
  // `rig.ready` says which phrases are decoded (all unless set);
  // `rig.decoded()` tells the listeners as the coach does when some arrive.
  const listeners = new Set();
  rig.ready = () => true;
  rig.decoded = () => listeners.forEach((listener) => listener());
  const voice =
    coach ??
    (mode && {
      mode: () => mode,
      half: () => half,
      audio: (text) => (rig.ready(text) ? { text, duration: 1 } : null),
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    });
  const reactions = {
    onTick(events, model) {
      const cycle = cycleOf(model);
      for (const e of events) if (e.type === 'entry') rig.finishes.push({ ...e, t: rig.t, cycle });
    },
  };
  rig.timer = createRoutineTimer({
    getEntries: () => rig.entries,
    reactions: () => reactions,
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
  // Everything heard, scheduled or started at its event, in time order.
  rig.all = () =>
    [...rig.heard(), ...rig.atOnce.map((s) => [s.what, s.at])].sort((a, b) => a[1] - b[1]);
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

test('Next, +30 s and Previous move what is scheduled: each sound once, at its new moment', () => {
  const tone = patternMs('entry');
  const rows = [
    {
      name: '+30 s during the count-in: the beeps left and the finish move by 30 s',
      entries: [entry('A', 5), entry('B', 2)],
      presses: [[2800, 'extend']],
      heard: [
        ['beep', 2000],
        ['beep', 32_000],
        ['beep', 33_000],
        ['beep', 34_000],
        ['entry', 35_000],
        ['beep', 36_000],
        ['routine', 37_000],
      ],
    },
    {
      name: '+30 s with the finish tone already scheduled',
      entries: [entry('A', 5), entry('B', 2)],
      presses: [[4700, 'extend']],
      heard: [
        ['beep', 2000],
        ['beep', 3000],
        ['beep', 4000],
        ['beep', 32_000],
        ['beep', 33_000],
        ['beep', 34_000],
        ['entry', 35_000],
        ['beep', 36_000],
        ['routine', 37_000],
      ],
    },
    {
      name: '+30 s twice, the next entry said after the moved finish',
      entries: [entry('Plancha', 2), entry('Sentadillas', 2)],
      countIn: false,
      mode: 'ambos',
      presses: [
        [1900, 'extend'],
        [1950, 'extend'],
      ],
      heard: [
        ['Plancha, dos segundos', 0],
        ['entry', 62_000],
        ['Sentadillas, dos segundos', 62_000 + tone + CUE_GAP_MS],
        ['routine', 64_000],
        [END_PHRASE, 64_000 + patternMs('routine') + CUE_GAP_MS],
      ],
    },
    {
      name: 'Next with the finish tone scheduled: one tone, at the skip',
      entries: [entry('A', 5), entry('B', 2)],
      countIn: false,
      presses: [[4700, 'next']],
      heard: [
        ['entry', 4700],
        ['routine', 6700],
      ],
    },
    {
      name: 'Next just as the audio clock began the tone: that tone, no other',
      entries: [entry('A', 5), entry('B', 2)],
      countIn: false,
      skew: 30,
      presses: [[4980, 'next']],
      heard: [
        ['entry', 5000],
        ['routine', 6980],
      ],
    },
    {
      name: 'Next in voice mode: the cue of the next entry once, at the skip',
      entries: [entry('Plancha', 5), entry('Sentadillas', 2)],
      countIn: false,
      mode: 'voz',
      presses: [[4800, 'next']],
      heard: [
        ['Plancha, cinco segundos', 0],
        ['Sentadillas, dos segundos', 4800],
        [END_PHRASE, 6800],
      ],
    },
    {
      name: 'Next during the count-in: the beeps left are not heard',
      entries: [entry('A', 5), entry('B', 2)],
      presses: [[2800, 'next']],
      heard: [
        ['beep', 2000],
        ['entry', 2800],
        ['beep', 3800],
        ['routine', 4800],
      ],
    },
    {
      name: 'Previous restarts the entry: its beeps and finish from the restart',
      entries: [entry('A', 5), entry('B', 5)],
      presses: [[4700, 'previous']],
      heard: [
        ['beep', 2000],
        ['beep', 3000],
        ['beep', 4000],
        ['beep', 6700],
        ['beep', 7700],
        ['beep', 8700],
        ['entry', 9700],
        ['beep', 11_700],
        ['beep', 12_700],
        ['beep', 13_700],
        ['routine', 14_700],
      ],
    },
    {
      name: 'Paused, Next, Previous, Next: the stopwatch stands still, both finishes are heard',
      entries: [entry('Plancha', 5), entry('Sentadillas', 5)],
      countIn: false,
      mode: 'ambos',
      presses: [
        [1000, 'first'],
        [1500, 'next'],
        [1600, 'previous'],
        [1700, 'next'],
        [2000, 'first'],
      ],
      heard: [
        ['Plancha, cinco segundos', 0],
        ['entry', 1500],
        ['entry', 1700],
        ['Sentadillas, cinco segundos', 1500 + tone + CUE_GAP_MS],
        ['Sentadillas, cinco segundos', 1700 + tone + CUE_GAP_MS],
        ['routine', 7000],
        [END_PHRASE, 7000 + patternMs('routine') + CUE_GAP_MS],
      ],
    },
    {
      name: 'An entry of 0:00 has its own tone, on its own tick after the one before',
      entries: [entry('A', 2), entry('B', 0), entry('C', 2)],
      countIn: false,
      presses: [],
      heard: [
        ['entry', 2000],
        ['entry', 2000 + MIN_FINISH_GAP_MS],
        ['routine', 4000],
      ],
    },
    {
      name: 'Next just after a finish: that tone too on its own tick',
      entries: [entry('A', 2), entry('B', 2), entry('C', 2)],
      countIn: false,
      presses: [[2010, 'next']],
      heard: [
        ['entry', 2000],
        ['entry', 2000 + MIN_FINISH_GAP_MS],
        ['routine', 4010],
      ],
    },
    {
      name: 'Previous just after a finish goes back one: that finish is heard again',
      entries: [entry('A', 2), entry('B', 2)],
      countIn: false,
      presses: [[2500, 'previous']],
      heard: [
        ['entry', 2000],
        ['entry', 4500],
        ['routine', 6500],
      ],
    },
  ];
  for (const { name, entries, presses, heard, countIn = true, mode = null, skew } of rows) {
    const rig = makeRig(entries, { countIn, mode, skew, half: false });
    rig.timer.pressFirst();
    for (const [at, press] of presses) {
      rig.runUntil(at);
      const accepted = {
        first: () => rig.timer.pressFirst() ?? true,
        next: () => rig.timer.pressNext(),
        extend: () => rig.timer.pressExtend(),
        previous: () => rig.timer.pressPrevious(),
      }[press]();
      assert.ok(accepted, `${name}: ${press} at ${at}`);
    }
    rig.runUntil(120_000);
    assert.equal(rig.timer.model.phase, 'finished', name);
    assert.deepEqual(rig.all(), heard, name);
  }
});

test('a press just after a finish leaves its tone and its cue to be said', () => {
  const rows = [
    {
      name: "Pause during the cycle end's pair: the next cycle is still said",
      entries: [entry('Plancha', 2)],
      cycles: '2',
      presses: [[2100, 'first']],
      cue: ['Ciclo dos de dos. Plancha, dos segundos', 2000 + patternMs('cycle') + CUE_GAP_MS],
    },
    {
      name: 'Next, refused after the last finish: the end is still said',
      entries: [entry('Plancha', 2)],
      presses: [[2500, 'next']],
      cue: [END_PHRASE, 2000 + patternMs('routine') + CUE_GAP_MS],
    },
    {
      name: '+30 s, refused after the last finish: the end is still said',
      entries: [entry('Plancha', 2)],
      presses: [[2900, 'extend']],
      cue: [END_PHRASE, 2000 + patternMs('routine') + CUE_GAP_MS],
    },
    {
      name: '+30 s on the entry that has just started: its name is still said',
      entries: [entry('Plancha', 2), entry('Sentadillas', 2)],
      presses: [[2100, 'extend']],
      cue: ['Sentadillas, dos segundos', 2000 + patternMs('entry') + CUE_GAP_MS],
    },
  ];
  for (const { name, entries, cycles = '1', presses, cue } of rows) {
    const rig = makeRig(entries, { cycles, mode: 'ambos' });
    rig.timer.pressFirst();
    for (const [at, press] of presses) {
      rig.runUntil(at);
      rig.timer.shortcut(press);
    }
    if (rig.timer.model.phase === 'paused') rig.timer.pressFirst();
    rig.runUntil(120_000);
    const said = rig.all().filter(([what]) => what === cue[0]);
    assert.deepEqual(said, [cue], name);
  }
});

// Each wanted [what, at] is heard once, within `within` ms of `at`, and
// nothing else is.
function sameSounds(heard, wanted, within, message) {
  const left = [...heard];
  const missing = [];
  for (const [what, at] of wanted) {
    const k = left.findIndex(([w, a]) => w === what && Math.abs(a - at) <= within);
    if (k < 0) missing.push([what, at]);
    else left.splice(k, 1);
  }
  assert.deepEqual({ missing, extra: left }, { missing: [], extra: [] }, message);
}

// Random presses on a short routine: whatever comes when, every finish is
// heard once, as its own tone at its tick, and with the voice on its cue
// once, right after it, each within `within` ms of its moment. `moves` are
// the presses the run may get.
function pressesHearEveryFinish({ moves, seconds, within, seed, numRuns }) {
  const press = fc.record({
    // Mostly soon after the last press, so presses land near finishes.
    gap: fc.oneof(fc.integer({ min: 0, max: 700 }), fc.integer({ min: 0, max: 4000 })),
    move: fc.constantFrom(...moves),
  });
  const run = fc.record({
    lengths: fc.array(fc.constantFrom(...seconds), { minLength: 1, maxLength: 3 }),
    cycles: fc.integer({ min: 1, max: 3 }),
    countIn: fc.boolean(),
    mode: fc.constantFrom('tonos', 'voz', 'ambos'),
    presses: fc.array(press, { maxLength: 10 }),
  });
  // Each press logs a line; hundreds of runs would drown the report.
  const log = console.log;
  console.log = () => {};
  try {
    fc.assert(
      fc.property(run, ({ lengths, cycles, countIn, mode, presses }) => {
        const entries = lengths.map((s, i) => entry(`E${i}`, s));
        const rig = makeRig(entries, { cycles: String(cycles), countIn, mode, half: false });
        rig.timer.pressFirst();
        for (const { gap, move } of presses) {
          rig.runUntil(rig.t + gap);
          if (move === 'countIn') rig.timer.setCountIn(!rig.timer.model.countIn);
          else if (move === 'previous') rig.timer.pressPrevious();
          else rig.timer.shortcut(move);
        }
        if (rig.timer.model.phase === 'paused') rig.timer.pressFirst();
        rig.runUntil(rig.t + 10 * 60_000);
        assert.equal(rig.timer.model.phase, 'finished');

        const heard = rig.all();
        const tones = heard.filter(([what]) => ['entry', 'cycle', 'routine'].includes(what));
        const wantTones = mode === 'voz' ? [] : rig.finishes.map((f) => [f.tone, f.t]);
        sameSounds(tones, wantTones, within, 'one tone per finish, at it');

        const cues = heard.filter(([what]) => !/^(entry|cycle|routine|beep)$/.test(what));
        const wantCues = [];
        if (mode !== 'tonos') {
          wantCues.push([startPhrase(entries, cycles), 0]);
          for (const f of rig.finishes) {
            const after = mode === 'ambos' ? patternMs(f.tone) + CUE_GAP_MS : 0;
            wantCues.push([finishPhrase(entries, f.index, f.cycle, cycles), f.t + after]);
          }
        }
        sameSounds(cues, wantCues, within, 'one cue per finish, after its tone');
      }),
      { seed, numRuns },
    );
  } finally {
    console.log = log;
  }
}

test('random presses: every finish has one tone and, with the voice on, its cue', () => {
  pressesHearEveryFinish({
    moves: ['first', 'next', 'extend', 'previous', 'countIn'],
    seconds: [0, 1, 2, 3],
    within: 0,
    seed: 14,
    numRuns: 300,
  });
});

test('the phrase said at Play is said when its audio comes, not only when it was ready at Play', () => {
  const entries = [entry('Plancha', 0, 1), entry('Remo', 30)];
  const start = 'Plancha, un minuto';
  const rows = [
    { comes: 300, heard: [[start, 300]] },
    { comes: 1200, heard: [[start, 1200]] },
    { comes: START_LATE_MS + 100, heard: [], why: 'too late into the entry' },
    { comes: 300, pausedAt: 100, heard: [[start, 1300]], why: 'said when Play resumes' },
  ];
  for (const { comes, pausedAt, heard, why = '' } of rows) {
    const rig = makeRig(entries, { mode: 'voz', half: false });
    rig.ready = (text) => text !== start;
    rig.timer.pressFirst();
    if (pausedAt !== undefined) {
      rig.runUntil(pausedAt);
      rig.timer.pressFirst();
    }
    rig.runUntil(comes);
    rig.ready = () => true;
    rig.decoded();
    if (pausedAt !== undefined) {
      rig.runUntil(1300);
      rig.timer.pressFirst();
    }
    rig.runUntil(5000);
    const said = rig.all().filter(([what]) => what === start);
    assert.deepEqual(said, heard, `comes at ${comes} ${why}`);
  }
});

test('cycles changed just before Play: the phrase, synthesised after Play, is said as it comes', async () => {
  // The native side answers each phrase as its own text; decoding reads it back.
  const coach = createCoach({
    invoke: async (cmd, args) =>
      cmd === 'speech_voices'
        ? ['es']
        : args.phrases.map((p) => Buffer.from(p).toString('base64url')),
    decode: async (bytes) => ({ text: Buffer.from(bytes).toString(), duration: 1 }),
    storage: { getItem: () => null, setItem() {} },
    setTimer: () => 0,
    clearTimer() {},
  });
  await coach.start();
  const rig = makeRig([entry('Plancha', 20), entry('Descanso', 10)], { coach });
  rig.timer.setCycleText('3');
  rig.timer.pressFirst();
  rig.runUntil(300);
  await new Promise((resolve) => setTimeout(resolve, 0));
  rig.runUntil(5000);
  assert.deepEqual(rig.all().slice(0, 1), [['Ciclo uno de tres. Plancha, veinte segundos', 300]]);
});

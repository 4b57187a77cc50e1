import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCoach, NOTE_NO_VOICE } from '../../page/src/coach/coach.js';
import { VOICE_KEY } from '../../page/src/coach/settings.js';
import { IDLE, RESTORE_AFTER_MS, step } from '../../page/src/soundtrack/rules.js';

// The coach against a fake native side: `voices` installed, every
// speak_phrases call recorded; a "WAV" decodes to its own length in bytes
// as seconds. Timers run when the test says.
function makeRig({ voices = ['es', 'es-419'], stored = null } = {}) {
  const rig = { calls: [], told: [], timers: [], items: new Map() };
  if (stored) rig.items.set(VOICE_KEY, JSON.stringify(stored));
  const storage = {
    getItem: (k) => rig.items.get(k) ?? null,
    setItem: (k, v) => rig.items.set(k, v),
  };
  const invoke = async (cmd, args) => {
    rig.calls.push({ cmd, ...args });
    if (cmd === 'speech_voices') return voices;
    // base64url of one byte per phrase character: the audio lasts that many seconds.
    return args.phrases.map((p) => Buffer.from('x'.repeat(p.length)).toString('base64url'));
  };
  rig.coach = createCoach({
    invoke,
    decode: async (bytes) => ({ duration: bytes.byteLength }),
    storage,
    tell: (text) => rig.told.push(text),
    setTimer: (fn) => rig.timers.push(fn),
    clearTimer: () => {},
  });
  rig.settle = () => new Promise((r) => setTimeout(r, 0));
  rig.spoken = () => rig.calls.filter((c) => c.cmd === 'speak_phrases');
  return rig;
}

const board = [{ name: 'Plancha', minutes: '0', seconds: '30' }];

test('the default mode follows the installed voices; none is said once', async () => {
  const cases = [
    { voices: ['es'], stored: null, mode: 'ambos', told: [] },
    { voices: ['es-419'], stored: { mode: 'voz' }, mode: 'voz', told: [] },
    { voices: [], stored: null, mode: 'tonos', told: [NOTE_NO_VOICE] },
    { voices: [], stored: { mode: 'ambos' }, mode: 'tonos', told: [NOTE_NO_VOICE] },
  ];
  for (const { voices, stored, mode, told } of cases) {
    const rig = makeRig({ voices, stored });
    await rig.coach.start();
    assert.equal(rig.coach.mode(), mode, JSON.stringify({ voices, stored }));
    assert.deepEqual(rig.told, told);
    assert.equal(rig.coach.available, voices.length > 0);
  }
});

test('the phrases are synthesised ahead, once each, and again after a change of rate', async () => {
  const rig = makeRig({ voices: ['es-419'] });
  await rig.coach.start();
  rig.coach.routineChanged(board, 1);
  assert.equal(rig.spoken().length, 0, 'waits for typing to pause');
  rig.timers.shift()();
  await rig.settle();
  assert.deepEqual(rig.spoken(), [
    {
      cmd: 'speak_phrases',
      phrases: ['Plancha, treinta segundos', 'Rutina terminada', 'Mitad'],
      voice: 'es-419',
      rate: 170,
    },
  ]);
  assert.equal(rig.coach.audio('Mitad').duration, 5);
  assert.equal(rig.coach.longestCueMs(), 25_000);

  rig.coach.routineChanged(board, 2, { now: true });
  await rig.settle();
  assert.deepEqual(rig.spoken()[1].phrases, [
    'Ciclo uno de dos. Plancha, treinta segundos',
    'Ciclo dos de dos. Plancha, treinta segundos',
  ]);

  rig.coach.set({ rate: 200 });
  await rig.settle();
  assert.equal(rig.spoken()[2].rate, 200);
  assert.equal(rig.spoken()[2].phrases.length, 4, 'every phrase again');
  assert.equal(JSON.parse(rig.items.get(VOICE_KEY)).rate, 200, 'kept');

  rig.coach.set({ mode: 'tonos' });
  rig.coach.routineChanged([{ name: 'Remo', minutes: '1', seconds: '0' }], 1, { now: true });
  await rig.settle();
  assert.equal(rig.spoken().length, 3, 'tones only: nothing to synthesise');
});

test('listeners hear when phrases have been decoded, so one wanted already can be planned', async () => {
  const rig = makeRig({ voices: ['es'] });
  await rig.coach.start();
  const heard = [];
  const start = 'Ciclo uno de dos. Plancha, treinta segundos';
  rig.coach.subscribe(() => heard.push(rig.coach.audio(start)?.duration ?? null));
  rig.coach.routineChanged(board, 2, { now: true });
  assert.deepEqual(heard, [], 'not before the synthesis has come');
  await rig.settle();
  assert.deepEqual(heard, [start.length]);
});

test('only the running cycle and the next are kept: a long routine does not hold every cycle', async () => {
  const rig = makeRig({ voices: ['es'] });
  await rig.coach.start();
  const start = 'Ciclo uno de tres. Plancha, treinta segundos';
  const second = 'Ciclo dos de tres. Plancha, treinta segundos';
  const third = 'Ciclo tres de tres. Plancha, treinta segundos';
  rig.coach.routineChanged(board, 3, { now: true, cycle: 1 });
  await rig.settle();
  assert.deepEqual(rig.spoken()[0].phrases, [start, second, third, 'Mitad']);
  rig.coach.routineChanged(board, 3, { now: true, cycle: 2 });
  await rig.settle();
  assert.deepEqual(rig.spoken()[1].phrases, ['Rutina terminada'], 'only what is missing');
  assert.equal(
    rig.coach.audio(second),
    null,
    'the first cycle ended: its finish phrase is dropped',
  );
  for (const text of [start, third, 'Rutina terminada', 'Mitad'])
    assert.ok(rig.coach.audio(text), text);
});

test('the music stays down until the cue after a finish has been said', () => {
  const player = { signedIn: true, volume: 80, deviceId: 'pc', onThisComputer: true };
  const dip = { percent: 30, floor: 10 };
  let { state } = step(
    IDLE,
    { type: 'play', fresh: true, playlist: { id: 'p', name: 'P' } },
    player,
    dip,
  );
  const tick = (now, extra = {}) => ({
    type: 'tick',
    now,
    leftMs: 5000,
    countIn: false,
    events: [],
    ...extra,
  });
  state = step(state, tick(0, { leftMs: 500 }), player, dip).state;
  assert.ok(state.dip, 'down before the finish');
  state = step(state, tick(500, { events: [{ type: 'entry' }], leftMs: 9500 }), player, dip).state;
  const cases = [
    { cueMs: 0, at: 500 + RESTORE_AFTER_MS, restored: true },
    { cueMs: 2000, at: 500 + RESTORE_AFTER_MS, restored: false },
    { cueMs: 2000, at: 500 + RESTORE_AFTER_MS + 2000, restored: true },
  ];
  for (const { cueMs, at, restored } of cases) {
    const { actions } = step(state, tick(at, { leftMs: 9000, cueMs }), player, dip);
    assert.equal(
      actions.some((a) => a.reason === 'restore'),
      restored,
      `cue ${cueMs} ms, ${at} ms`,
    );
  }
});

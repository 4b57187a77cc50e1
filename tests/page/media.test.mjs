import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IntervalTimer } from '../../page/src/timer/model.js';
import { createRunner } from '../../page/src/timer/runner.js';
import { actionFor, createMediaFeed } from '../../page/src/media/mpris.js';
import { handTicker } from './timer_fakes.mjs';

// The timer, its runner and the media feed on a hand-driven clock.
function makeRig(seconds, cycles = '1') {
  const rig = { t: 0 };
  rig.entries = seconds.map(([name, s]) => ({ name, minutes: '0', seconds: String(s) }));
  rig.timer = new IntervalTimer({ now: () => rig.t, countIn: false });
  rig.timer.setCycleText(cycles);
  rig.runner = createRunner({
    timer: rig.timer,
    getEntries: () => rig.entries,
    makeTicker: handTicker(rig),
  });
  rig.feed = createMediaFeed();
  rig.state = (name = 'Piernas') => rig.feed.state(rig.timer, rig.entries, name);
  return rig;
}

const pick = (state, ...keys) => state && Object.fromEntries(keys.map((k) => [k, state[k]]));

test('the player state follows a run: status, track, length and position, what can be pressed', () => {
  const rig = makeRig([
    ['Plancha', 30],
    ['Sentadillas', 20],
  ]);
  // Before a run: the first entry, stopped, playable.
  assert.deepEqual(rig.state(null), {
    status: 'Stopped',
    title: 'Plancha',
    album: 'Sin nombre',
    lengthUs: 30_000_000,
    positionUs: 0,
    track: 0,
    canGoNext: false,
    canGoPrevious: false,
    canPlay: true,
    canPause: false,
  });
  assert.equal(rig.state(null), null, 'nothing changed: nothing to give');

  rig.runner.pressFirst();
  rig.runUntil(5_000);
  const keys = [
    'status',
    'title',
    'album',
    'lengthUs',
    'positionUs',
    'track',
    'canPlay',
    'canPause',
  ];
  assert.deepEqual(pick(rig.state(), ...keys), {
    status: 'Playing',
    title: 'Plancha',
    album: 'Piernas',
    lengthUs: 30_000_000,
    positionUs: 5_000_000,
    track: 1,
    canPlay: false,
    canPause: true,
  });
  rig.runner.extend();
  assert.deepEqual(pick(rig.state(), 'lengthUs', 'track'), { lengthUs: 60_000_000, track: 1 });
  rig.runner.pressFirst();
  rig.runUntil(7_000);
  assert.deepEqual(pick(rig.state(), 'status', 'positionUs', 'canPlay', 'canPause', 'canGoNext'), {
    status: 'Paused',
    positionUs: 5_000_000,
    canPlay: true,
    canPause: false,
    canGoNext: true,
  });
  rig.runner.skip();
  rig.runUntil(7_000);
  assert.deepEqual(pick(rig.state(), 'title', 'track', 'positionUs', 'lengthUs'), {
    title: 'Sentadillas',
    track: 2,
    positionUs: 0,
    lengthUs: 20_000_000,
  });
  // A restart of the same entry is a new track.
  rig.runner.pressFirst();
  rig.runUntil(12_000);
  rig.runner.previous();
  assert.deepEqual(pick(rig.state(), 'title', 'track', 'positionUs'), {
    title: 'Sentadillas',
    track: 3,
    positionUs: 0,
  });
  rig.runUntil(60_000);
  assert.deepEqual(rig.timer.phase, 'finished');
  assert.deepEqual(pick(rig.state(), 'status', 'title', 'canPlay', 'canGoNext'), {
    status: 'Stopped',
    title: '',
    canPlay: false,
    canGoNext: false,
  });
});

test('desktop requests become the presses the window would take now', () => {
  const rig = makeRig([['Plancha', 30]]);
  const all = ['playpause', 'play', 'pause', 'stop', 'next', 'previous', 'seek'];
  const answers = () => all.map((a) => actionFor(a, rig.timer, rig.entries));
  assert.deepEqual(answers(), ['first', 'first', null, null, null, null, null], 'idle');
  rig.runner.pressFirst();
  assert.deepEqual(
    answers(),
    ['first', null, 'first', 'reset', 'next', 'previous', null],
    'running',
  );
  rig.runner.pressFirst();
  assert.deepEqual(
    answers(),
    ['first', 'first', null, 'reset', 'next', 'previous', null],
    'paused',
  );
  rig.runner.pressFirst();
  rig.runUntil(60_000);
  assert.deepEqual(answers(), [null, null, null, 'reset', null, null, null], 'finished');
  rig.entries = [];
  rig.runner.pressReset();
  assert.deepEqual(answers(), [null, null, null, null, null, null, null], 'no board');
});

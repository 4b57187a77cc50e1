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
    canPause: true,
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
    canPlay: true,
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
    canPause: true,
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
  assert.deepEqual(pick(rig.state(), 'status', 'title', 'canPlay', 'canPause', 'canGoNext'), {
    status: 'Stopped',
    title: '',
    canPlay: false,
    canPause: false,
    canGoNext: false,
  });
});

// Media clients read CanPlay as "a track is current and can be controlled"
// (a command-line client skips a player whose CanPlay is false, playing or
// not), CanPause likewise; Next and Previous only change the track in a run.
test('what the player says it can do depends on the track, not on playing or paused', () => {
  const rig = makeRig([
    ['Plancha', 30],
    ['Sentadillas', 20],
  ]);
  // A fresh feed each time: every state is given whole.
  const can = () => {
    const s = createMediaFeed().state(rig.timer, rig.entries, null);
    return [s.status, s.canPlay, s.canPause, s.canGoNext, s.canGoPrevious];
  };
  const seen = [];
  seen.push(can());
  rig.runner.pressFirst();
  rig.runUntil(1_000);
  seen.push(can());
  rig.runner.pressFirst();
  seen.push(can());
  rig.runner.pressFirst();
  rig.runUntil(60_000);
  seen.push(can());
  rig.runner.pressReset();
  rig.timer.setCycleText('0');
  seen.push(can());
  assert.deepEqual(seen, [
    ['Stopped', true, true, false, false],
    ['Playing', true, true, true, true],
    ['Paused', true, true, true, true],
    ['Stopped', false, false, false, false], // finished: no track
    ['Stopped', false, false, false, false], // no cycles: nothing can start
  ]);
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

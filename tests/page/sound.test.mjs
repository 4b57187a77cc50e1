import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSound, PATTERNS, WARM_UP_MS } from '../../page/src/timer/sound.js';

// A stand-in audio context recording what is asked of it; `breaks` names the
// calls that throw.
function fakeContext(breaks = []) {
  const ctx = { state: 'suspended', currentTime: 10, log: [] }; // as a new context reports
  const maybeThrow = (name) => {
    if (breaks.includes(name)) throw new Error(`${name} failed`);
  };
  const param = () => ({ value: 0, setValueAtTime() {}, exponentialRampToValueAtTime() {} });
  const node = (kind) => ({
    kind,
    frequency: param(),
    gain: param(),
    offset: param(),
    connect(next) {
      return next;
    },
    disconnect() {},
    start(t) {
      ctx.log.push(`${kind} start ${t ?? ''}`.trim());
    },
    stop() {
      ctx.log.push(`${kind} stop`);
    },
  });
  ctx.createOscillator = () => {
    maybeThrow('createOscillator');
    return node('osc');
  };
  ctx.createGain = () => node('gain');
  ctx.createConstantSource = () => {
    maybeThrow('createConstantSource');
    return node('silence');
  };
  ctx.resume = () => {
    maybeThrow('resume');
    ctx.state = 'running';
    ctx.log.push('resume');
    return Promise.resolve();
  };
  ctx.suspend = () => {
    ctx.state = 'suspended';
    ctx.log.push('suspend');
    return Promise.resolve();
  };
  return ctx;
}

function rig(makeContext) {
  const r = { t: 0, timers: [], errors: [] };
  r.sound = createSound({
    makeContext,
    now: () => r.t,
    setTimer: (fn, ms) => {
      const timer = { fn, at: r.t + ms };
      r.timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => {
      r.timers = r.timers.filter((x) => x !== timer);
    },
  });
  r.advance = (ms) => {
    r.t += ms;
    for (const timer of r.timers.filter((x) => x.at <= r.t)) {
      r.timers = r.timers.filter((x) => x !== timer);
      timer.fn();
    }
  };
  r.quietly = (fn) => {
    const real = console.error;
    console.error = (...args) => r.errors.push(args.map(String).join(' '));
    try {
      return fn();
    } finally {
      console.error = real;
    }
  };
  return r;
}

test('sound failures are logged once and never thrown', () => {
  const cases = [
    {
      name: 'no context',
      make: () => {
        throw new Error('no audio device');
      },
      answer: 'none',
    },
    { name: 'oscillator', make: () => fakeContext(['createOscillator']), answer: 'failed' },
    { name: 'resume', make: () => fakeContext(['resume']), answer: 'failed' },
  ];
  for (const { name, make, answer } of cases) {
    const r = rig(make);
    r.quietly(() => {
      r.sound.prepare();
      r.sound.hold();
      assert.equal(r.sound.play('entry'), answer, name);
      assert.equal(r.sound.play('beep'), answer, name);
      r.sound.release();
      r.advance(5000);
    });
    assert.ok(r.errors.length >= 1 && r.errors.length <= 2, `${name}: ${r.errors}`);
    assert.equal(new Set(r.errors).size, r.errors.length, `${name}: each failure once`);
  }
});

test('the output runs from hold until the last tone has sounded after release', () => {
  const ctx = fakeContext();
  const r = rig(() => ctx);
  r.sound.prepare();
  assert.equal(ctx.state, 'running', 'made ahead of time and run once');
  assert.deepEqual(
    ctx.log.filter((l) => !l.startsWith('osc')),
    ['resume', 'silence start'],
    'with the keep-alive signal',
  );
  assert.ok(
    ctx.log.some((l) => l.startsWith('osc start')),
    'and an inaudible tone',
  );
  r.advance(WARM_UP_MS);
  assert.equal(ctx.state, 'suspended', 'then left suspended');
  assert.ok(ctx.log.includes('silence stop'));
  ctx.log.length = 0;
  r.sound.hold();
  assert.deepEqual(ctx.log, ['resume', 'silence start']);
  assert.equal(r.sound.play('routine'), 'running');
  r.sound.release();
  r.advance(500);
  assert.equal(ctx.state, 'running', 'the triad is still sounding');
  r.advance(1000);
  assert.equal(ctx.state, 'suspended');
  // Held again before the release came due: nothing stops.
  r.sound.hold();
  r.sound.release();
  r.sound.hold();
  r.advance(10000);
  assert.equal(ctx.state, 'running');
});

test('a tone played without a hold still sounds, and the output stops after it', () => {
  const ctx = fakeContext();
  const r = rig(() => ctx);
  r.sound.prepare();
  r.advance(WARM_UP_MS);
  ctx.log.length = 0;
  r.sound.play('entry');
  assert.equal(ctx.state, 'running');
  assert.equal(ctx.log.filter((l) => l.startsWith('osc start')).length, PATTERNS.entry.length);
  r.advance(2000);
  assert.equal(ctx.state, 'suspended');
});

test('sounds are scheduled on the audio clock only once it runs with the page clock', () => {
  const ctx = fakeContext();
  const r = rig(() => ctx);
  // After a resume the audio clock stands still for 400 ms, then runs 3 s
  // ahead of the page's clock, moving in 20 ms steps.
  let resumedAt = null;
  Object.defineProperty(ctx, 'currentTime', {
    get: () => {
      if (resumedAt === null || r.t < resumedAt + 400) return 3;
      return (Math.floor((r.t + 3000) / 20) * 20) / 1000;
    },
  });
  const resume = ctx.resume;
  ctx.resume = () => {
    if (ctx.state !== 'running') resumedAt = r.t;
    return resume();
  };
  const started = () => ctx.log.filter((l) => l.startsWith('osc start')).map((l) => l.slice(10));
  r.t = 10_000;
  r.sound.hold();
  r.advance(300);
  assert.equal(r.sound.playAt('entry', 10_800), null, 'the clock stands still');
  const atOnce = r.sound.playAt('entry', 10_300, { anyway: true });
  assert.ok(atOnce, 'a sound due now is started anyway');
  r.advance(300);
  r.sound.hold(); // a tick's reading
  r.advance(190);
  const handle = r.sound.playAt('entry', 11_300);
  assert.ok(handle, 'steady once two readings 150 ms apart moved together');
  assert.equal(started().at(-1), String(14.3), 'at the page time + 3 s');
  r.advance(100);
  assert.equal(handle.cancel(), true, 'not begun: cancelled');
  assert.ok(ctx.log.at(-1) === 'osc stop');
  r.advance(500);
  const late = r.sound.playAt('entry', 11_000);
  assert.equal(late.cancel(), false, 'a moment already past starts at once and cannot be undone');
});

// The page's elapsed-time counter. It reads a monotonic clock (performance.now()
// by default), so changing the system clock during a run does not move it.
// The clock is injectable so the timer can be driven by a fake clock in tests.

import { twoDigits } from '../ground/format.js';

const monotonicNow = () => performance.now();

export class Stopwatch {
  constructor(now = monotonicNow) {
    this.now = now;
    this.clear();
  }

  get isStarted() {
    return this.startTime !== null;
  }

  get isPaused() {
    return this.isStarted && this.currentStart === null;
  }

  get isStopped() {
    return this.endTime !== null;
  }

  // A second start while running neither restarts nor resumes; after a stop it
  // begins again from zero, or from `elapsedMs` already counted.
  start(elapsedMs = 0) {
    if (this.isStarted && !this.isStopped) return;
    this.clear();
    const now = this.now();
    this.startTime = now;
    this.currentStart = now;
    this.accumulated = elapsedMs;
  }

  // Pauses now, or at the earlier clock time `at` (a machine that slept is
  // paused where the sleep began: the time since then is not counted).
  pause(at = undefined) {
    if (this.isPaused || !this.isStarted || this.isStopped) return;
    const until = at === undefined ? this.now() : Math.min(at, this.now());
    this.accumulated += Math.max(0, until - this.currentStart);
    this.currentStart = null;
  }

  resume() {
    if (!this.isPaused || this.isStopped) return;
    this.currentStart = this.now();
  }

  // A second stop moves the end time, so a running stretch grows by the gap.
  stop() {
    if (!this.isStarted) return;
    this.endTime = this.now();
  }

  clear() {
    this.startTime = null;
    this.currentStart = null;
    this.endTime = null;
    this.accumulated = 0;
  }

  // Elapsed running time in milliseconds (fractional with a real clock).
  ms() {
    if (!this.isStarted) return 0;
    if (this.isPaused) return this.accumulated;
    const until = this.isStopped ? this.endTime : this.now();
    return until - this.currentStart + this.accumulated;
  }

  time() {
    return breakdown(this.ms());
  }
}

// Splits an elapsed time into days, hours, minutes, seconds and milliseconds.
// `totalMinutes` keeps counting past the hour; `m` wraps at 60.
export function breakdown(elapsedMs) {
  const e = Math.max(0, Math.floor(elapsedMs));
  const totalSeconds = Math.floor(e / 1000);
  const totalMinutes = Math.floor(totalSeconds / 60);
  const totalHours = Math.floor(totalMinutes / 60);
  return {
    ms: e % 1000,
    s: totalSeconds % 60,
    m: totalMinutes % 60,
    h: totalHours % 24,
    d: Math.floor(totalHours / 24),
    totalMinutes,
  };
}

// The time display: total minutes, seconds and milliseconds joined by " : ".
// Minutes keep counting past 59 (61 min 5 s 120 ms shows "61 : 05 : 120").
export function displayText(elapsedMs) {
  const t = breakdown(elapsedMs);
  return `${twoDigits(t.totalMinutes)} : ${twoDigits(t.s)} : ${twoDigits(t.ms)}`;
}

export const IDLE_DISPLAY = '00:00:00';

// The interval timer: steps through the routine's entries in board order on a
// repeating tick and repeats the routine for a number of cycles.
//
// An entry finishes when the stopwatch's elapsed time in the cycle reaches the
// time it started plus its duration. It starts when the one before it finished
// (so, left alone, at the sum of the durations before it), or when it was
// restarted or gone back to.
// At most one entry finishes per tick, and finishes are kept at least
// MIN_FINISH_GAP_MS apart on the clock, so entries of 0:00 (or several due at
// the same instant) each get their own tick and their own tone. The cycle ends
// on the tick after its last entry finished, restarting the stopwatch from zero
// (still paused if the run was paused, so a pause holds across a cycle end).
//
// With count-in on, the last three seconds of the running entry are marked by
// one beep each (at 3, 2 and 1 s before it finishes), those that fall after
// the entry's start.
//
// The model never touches the page: `entries` is the board's current list of
// { minutes, seconds } field texts, read afresh on every call.

import { Stopwatch, displayText, IDLE_DISPLAY } from '../stopwatch/index.js';
import { COUNT_IN_BEEPS, durationMs, hasEmptyField, parseCycleText } from '../routine/index.js';
import { t } from '../ground/i18n.js';
import { extend, previous, restorePaused, skip } from './moves.js';
import { tick } from './tick.js';

export { COUNT_IN_BEEPS };
export const TICK_MS = 50;
export const MIN_FINISH_GAP_MS = 50;
export const RUNNING_BORDER = '#ff9f6bff';
export const FINISHED_BORDER = 'green';
export const IDLE_BORDER = 'transparent';
export const EXTEND_MS = 30_000;
// Going back within this long of an entry's start goes to the entry before.
export const JUST_STARTED_MS = 3_000;
export const ALERT_EMPTY_FIELDS = t(
  'Por favor, complete todos los campos de tiempo antes de continuar.',
);

// Phases: idle -> running <-> paused -> finished -> (Reset) idle.
export class IntervalTimer {
  constructor({ now, countIn = true } = {}) {
    this.stopwatch = new Stopwatch(now);
    this.now = this.stopwatch.now;
    this.countIn = countIn;
    this.lastFinishAt = -Infinity; // clock time of the last finish
    this.lastBeepMs = -Infinity; // stopwatch time of the last count-in beep of the running entry
    this.cycleCount = 0; // chosen in the cycle field; null when the field is empty
    this.phase = 'idle';
    this.caption = 'Play';
    this.cyclesLeft = 0;
    this.index = 0; // the entry now running
    this.startMs = 0; // stopwatch time at which the running entry started
    this.extraMs = 0; // added to the running entry's duration (+30 s; a skip shortens it)
    this.skipped = false; // Next was pressed: the running entry's finish is a skip
    this.restarts = 0; // times Previous was taken: tells a restarted entry's sounds apart
    this.ticking = false;
    this.display = IDLE_DISPLAY;
  }

  setCycleText(text) {
    this.cycleCount = parseCycleText(text);
  }

  // The cycle field shows the chosen count while idle and the cycles left otherwise.
  get cycleFieldValue() {
    return this.phase === 'idle' ? this.cycleCount : this.cyclesLeft;
  }

  get cycleFieldEnabled() {
    return this.phase === 'idle';
  }

  // Both timer buttons need a positive cycle count and at least one entry;
  // the first one also stays disabled once the routine has finished.
  buttonsEnabled(entryCount) {
    return this.cycleCount !== null && this.cycleCount > 0 && entryCount > 0;
  }

  firstButtonEnabled(entryCount) {
    return this.buttonsEnabled(entryCount) && this.phase !== 'finished';
  }

  // The first timer button: Play or Pause, as its caption says. Answers
  // { alert } when refused, { accepted: true } otherwise.
  pressFirst(entries) {
    if (hasEmptyField(entries)) return { alert: ALERT_EMPTY_FIELDS };
    if (this.caption === 'Play') this.#play();
    else this.#pause();
    this.caption = this.caption === 'Play' ? 'Pause' : 'Play';
    return { accepted: true };
  }

  pressReset(entries) {
    if (hasEmptyField(entries)) return { alert: ALERT_EMPTY_FIELDS };
    this.stopwatch.clear();
    this.display = IDLE_DISPLAY;
    this.phase = 'idle';
    this.caption = 'Play';
    this.cyclesLeft = 0;
    this.index = 0;
    this.startMs = 0;
    this.extraMs = 0;
    this.skipped = false;
    this.lastBeepMs = -Infinity;
    this.ticking = false;
    return { accepted: true };
  }

  // Whether an entry is running (or paused) that Next, +30 s and Previous can
  // act on: not outside a run, nor between a cycle's last finish and the next
  // cycle's start.
  canMove(entries) {
    const inRun = this.phase === 'running' || this.phase === 'paused';
    return inRun && this.cyclesLeft > 0 && this.index < entries.length;
  }

  // Next, +30 s and Previous (moves.js); each answers { accepted } or { refused }.
  skip(entries) {
    return skip(this, entries);
  }

  extend(entries, ms = EXTEND_MS) {
    return extend(this, entries, ms);
  }

  previous(entries) {
    return previous(this, entries);
  }

  // Puts back, paused, a run that a page loaded again had kept (moves.js).
  restorePaused(run, entries) {
    return restorePaused(this, run, entries);
  }

  // When the running entry finishes on its own duration, before any change.
  #plannedDueMs(entries) {
    return this.startMs + durationMs(entries[this.index]);
  }

  // When the running entry finishes (stopwatch time): its start, duration and +30 s or Next.
  // The tick, the ticker's wake-up and the sound plan all take the finish from here.
  dueMs(entries) {
    return this.#plannedDueMs(entries) + this.extraMs;
  }

  // The running entry's count-in beeps to come, as the tick gives them (stopwatch time).
  beepTimes(entries) {
    return this.#beepTimes(this.dueMs(entries));
  }

  // The running entry's length as it now stands (with +30 s), in ms.
  entryLengthMs(entries) {
    return Math.max(0, durationMs(entries[this.index]) + this.extraMs);
  }

  #play() {
    const cycles = this.cycleFieldValue;
    this.stopwatch.start();
    this.cyclesLeft = cycles ?? 0;
    this.stopwatch.resume();
    this.phase = 'running';
    this.ticking = true;
  }

  // Pauses a running routine at the clock time `at` (not later than now), as
  // the Pause button would have then: for a machine that went to sleep, so
  // the sleep is not counted. Answers whether it paused.
  pauseAt(at) {
    if (this.phase !== 'running') return false;
    this.#pause(at);
    this.caption = 'Play';
    return true;
  }

  #pause(at = undefined) {
    this.stopwatch.pause(at);
    this.phase = 'paused';
    // Nothing ticks while paused: show the time the pause froze.
    this.display = displayText(this.stopwatch.ms());
  }

  // One tick. Answers the events it caused, in order:
  //   { type: 'entry', index, dueMs, atMs, tone }  an entry finished; `tone` is
  //       'entry', or 'cycle'/'routine' when it was the last of its cycle/run
  //   { type: 'beep', index, left, beepMs }       a count-in beep, `left` seconds before the
  //       finish; `beepMs` its moment in stopwatch time
  //   { type: 'cycle', cyclesLeft }                a cycle ended
  //   { type: 'routine' }                          the run finished
  tick(entries) {
    return tick(this, entries);
  }

  // How long until the next tick has work to do, in ms: 0 when a finish, cycle
  // end or routine end is already due, the time left of the running entry, or
  // null when nothing will come due (not ticking, or paused with time left).
  // The ticker uses it to wake exactly then instead of on the next 50 ms step.
  // A beep or a finish held back by the minimum gap counts as work to do.
  nextDueIn(entries) {
    if (!this.ticking) return null;
    if (this.cyclesLeft <= 0 || this.index >= entries.length) return 0;
    const dueMs = this.dueMs(entries);
    const atMs = this.stopwatch.ms();
    const left = dueMs - atMs;
    if (left <= 0) return Math.max(0, this.lastFinishAt + MIN_FINISH_GAP_MS - this.now());
    if (this.stopwatch.isPaused) return null;
    const beepMs = this.#nextBeep(dueMs, atMs);
    return beepMs === null ? left : Math.min(left, beepMs - atMs);
  }

  // Count-in beep times of the running entry (stopwatch time), those after its
  // start and after the last beep already given.
  #beepTimes(dueMs) {
    if (!this.countIn) return [];
    const times = [];
    for (let k = COUNT_IN_BEEPS; k >= 1; k -= 1) {
      const t = dueMs - k * 1000;
      if (t > this.startMs && t > this.lastBeepMs) times.push(t);
    }
    return times;
  }

  // The latest beep time already reached, if any (one beep per tick; beeps
  // missed while the page was stalled are not made up).
  // The latest count-in beep reached by `atMs`, or null (stopwatch time).
  beepDue(dueMs, atMs) {
    const reached = this.#beepTimes(dueMs).filter((t) => t <= atMs);
    return reached.length > 0 ? reached[reached.length - 1] : null;
  }

  #nextBeep(dueMs, atMs) {
    return this.#beepTimes(dueMs).find((t) => t > atMs) ?? null;
  }

  // Time until the stopwatch's next whole second.
  nextSecondIn() {
    return 1000 - (this.stopwatch.ms() % 1000);
  }

  // The running entry and the time left until it finishes, for the window
  // title; null outside a run or between cycles.
  current(entries) {
    if ((this.phase !== 'running' && this.phase !== 'paused') || this.cyclesLeft <= 0) return null;
    if (this.index >= entries.length) return null;
    const atMs = this.stopwatch.ms();
    return {
      index: this.index,
      leftMs: Math.max(0, this.dueMs(entries) - atMs),
      intoMs: Math.max(0, atMs - this.startMs),
      lengthMs: this.entryLengthMs(entries),
    };
  }

  // Border colours of the entries' cards: finished green, running orange,
  // the rest transparent; all transparent outside a run.
  borders(count) {
    const inRun = (this.phase === 'running' || this.phase === 'paused') && this.cyclesLeft > 0;
    return Array.from({ length: count }, (_, i) => {
      if (!inRun) return IDLE_BORDER;
      if (i < this.index) return FINISHED_BORDER;
      if (i === this.index) return RUNNING_BORDER;
      return IDLE_BORDER;
    });
  }
}

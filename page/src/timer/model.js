// The interval timer: steps through the routine's entries in board order on a
// repeating tick and repeats the routine for a number of cycles.
//
// An entry finishes when the stopwatch's elapsed time in the cycle reaches the
// sum of its own duration and the durations of the entries finished before it.
// At most one entry finishes per tick; the cycle ends on the tick after its last
// entry finished, restarting the stopwatch from zero (still paused if the run
// was paused, so a pause holds across a cycle end).
//
// The model never touches the page: `entries` is the board's current list of
// { minutes, seconds } field texts, read afresh on every call.

import { Stopwatch, displayText, IDLE_DISPLAY } from '../stopwatch/stopwatch.js';
import { durationMs, hasEmptyField, parseCycleText } from './fields.js';

export const TICK_MS = 50;
export const RUNNING_BORDER = '#ff9f6bff';
export const FINISHED_BORDER = 'green';
export const IDLE_BORDER = 'transparent';
export const ALERT_EMPTY_FIELDS =
  'Por favor, complete todos los campos de tiempo antes de continuar.';

// Phases: idle -> running <-> paused -> finished -> (Reset) idle.
export class IntervalTimer {
  constructor({ now } = {}) {
    this.stopwatch = new Stopwatch(now);
    this.cycleCount = 0; // chosen in the cycle field; null when the field is empty
    this.phase = 'idle';
    this.caption = 'Play';
    this.cyclesLeft = 0;
    this.index = 0; // the entry now running
    this.doneMs = 0; // sum of the durations of the entries finished in this cycle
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
    this.doneMs = 0;
    this.ticking = false;
    return { accepted: true };
  }

  #play() {
    const cycles = this.cycleFieldValue;
    this.stopwatch.start();
    this.cyclesLeft = cycles ?? 0;
    this.stopwatch.resume();
    this.phase = 'running';
    this.ticking = true;
  }

  #pause() {
    this.stopwatch.pause();
    this.phase = 'paused';
  }

  // One tick. Answers the events it caused, in order:
  //   { type: 'entry', index, dueMs, atMs, tone }  an entry finished; `tone` is
  //       'entry', or 'cycle'/'routine' when it was the last of its cycle/run
  //   { type: 'cycle', cyclesLeft }                a cycle ended
  //   { type: 'routine' }                          the run finished
  tick(entries) {
    if (!this.ticking) return [];
    const events = [];
    const sw = this.stopwatch;
    if (this.cyclesLeft > 0) {
      if (this.index < entries.length) {
        const dueMs = this.doneMs + durationMs(entries[this.index]);
        const atMs = sw.ms();
        if (atMs >= dueMs) {
          this.doneMs = dueMs;
          this.index += 1;
          let tone = 'entry';
          if (this.index >= entries.length) tone = this.cyclesLeft === 1 ? 'routine' : 'cycle';
          events.push({ type: 'entry', index: this.index - 1, dueMs, atMs, tone });
        }
      } else {
        const wasPaused = sw.isPaused;
        this.index = 0;
        this.doneMs = 0;
        sw.stop();
        sw.start();
        if (wasPaused) sw.pause();
        this.cyclesLeft -= 1;
        events.push({ type: 'cycle', cyclesLeft: this.cyclesLeft });
      }
    } else {
      sw.clear();
      this.phase = 'finished';
      this.caption = 'Play';
      this.ticking = false;
      events.push({ type: 'routine' });
    }
    // The display keeps its last text once the stopwatch is cleared.
    if (sw.isStarted) {
      this.display = displayText(sw.ms());
    } else {
      this.index = 0;
      this.doneMs = 0;
      this.ticking = false;
    }
    return events;
  }

  // How long until the next tick has work to do, in ms: 0 when a finish, cycle
  // end or routine end is already due, the time left of the running entry, or
  // null when nothing will come due (not ticking, or paused with time left).
  // The ticker uses it to wake exactly then instead of on the next 50 ms step.
  nextDueIn(entries) {
    if (!this.ticking) return null;
    if (this.cyclesLeft <= 0 || this.index >= entries.length) return 0;
    const left = this.doneMs + durationMs(entries[this.index]) - this.stopwatch.ms();
    if (left <= 0) return 0;
    return this.stopwatch.isPaused ? null : left;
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

// One tick of the interval timer's model (model.js, whose tick() calls this):
// an entry's finish or count-in beep, a cycle's end or the run's end, as the
// events the model's tick() describes.
import { displayText } from '../stopwatch/index.js';
import { MIN_FINISH_GAP_MS } from './model.js';

export function tick(model, entries) {
  if (!model.ticking) return [];
  const events = [];
  const sw = model.stopwatch;
  if (model.cyclesLeft > 0) {
    if (model.index < entries.length) {
      const dueMs = model.dueMs(entries);
      const atMs = sw.ms();
      if (atMs >= dueMs) {
        if (model.now() >= model.lastFinishAt + MIN_FINISH_GAP_MS) {
          const { skipped } = model;
          model.skipped = false;
          model.lastFinishAt = model.now();
          model.startMs = dueMs;
          model.extraMs = 0;
          model.index += 1;
          model.lastBeepMs = -Infinity;
          let tone = 'entry';
          if (model.index >= entries.length) tone = model.cyclesLeft === 1 ? 'routine' : 'cycle';
          const event = { type: 'entry', index: model.index - 1, dueMs, atMs, tone };
          events.push(skipped ? { ...event, skipped } : event);
        }
      } else {
        const beepMs = model.beepDue(dueMs, atMs);
        if (beepMs !== null) {
          model.lastBeepMs = beepMs;
          events.push({
            type: 'beep',
            index: model.index,
            left: Math.round((dueMs - beepMs) / 1000),
            beepMs,
            atMs,
          });
        }
      }
    } else {
      const wasPaused = sw.isPaused;
      // The new cycle began at the last entry's finish, not at this tick,
      // which a busy page delivers late: the time since that finish is
      // carried into the new cycle, so lateness never adds up over cycles.
      const carriedMs = Math.max(0, sw.ms() - model.startMs);
      model.index = 0;
      model.startMs = 0;
      model.extraMs = 0;
      model.lastBeepMs = -Infinity;
      sw.stop();
      sw.start(carriedMs);
      if (wasPaused) sw.pause();
      model.cyclesLeft -= 1;
      events.push({ type: 'cycle', cyclesLeft: model.cyclesLeft });
    }
  } else {
    sw.clear();
    model.phase = 'finished';
    model.caption = 'Play';
    model.ticking = false;
    events.push({ type: 'routine' });
  }
  // The display keeps its last text once the stopwatch is cleared.
  if (sw.isStarted) {
    model.display = displayText(sw.ms());
  } else {
    model.index = 0;
    model.startMs = 0;
    model.extraMs = 0;
    model.ticking = false;
  }
  return events;
}

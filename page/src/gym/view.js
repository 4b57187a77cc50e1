// What the gym view shows, read from the timer's model: the time left of the
// running entry in digits, its name, the next one, the cycle, and the tone of
// the background: the running colour while an entry runs, another in its last
// three seconds, quiet ones while paused, idle or finished.

import { durationMs } from '../routine/index.js';
import { twoDigits } from '../ground/format.js';
import { t, tn } from '../ground/i18n.js';

export const LAST_SECONDS_MS = 3_000;

// "1:05" for 65 s left, rounded up to whole seconds (0:30 at an entry's
// start, 0:01 in its last second).
export function leftText(leftMs) {
  const seconds = Math.ceil(Math.max(0, leftMs) / 1000);
  return `${Math.floor(seconds / 60)}:${twoDigits(seconds % 60)}`;
}

// The entry after the running one: the next on the board, the first again
// when a cycle follows, or null at the end of the run.
function nextName(model, entries, index) {
  if (index + 1 < entries.length) return entries[index + 1].name;
  return model.cyclesLeft > 1 && entries.length > 0 ? entries[0].name : null;
}

export function gymViewFor(model, entries) {
  const total = model.cycleCount ?? 0;
  const current = model.current(entries);
  if (current) {
    const paused = model.phase === 'paused';
    let tone = 'running';
    if (paused) tone = 'paused';
    else if (current.leftMs <= LAST_SECONDS_MS) tone = 'last';
    return {
      tone,
      time: leftText(current.leftMs),
      name: String(entries[current.index].name).trim(),
      next: nextName(model, entries, current.index),
      cycle: t('Ciclo {number} de {count}', { number: total - model.cyclesLeft + 1, count: total }),
    };
  }
  if (model.phase === 'finished') {
    return { tone: 'finished', time: '0:00', name: t('Rutina terminada'), next: null, cycle: '' };
  }
  const first = entries[0];
  return {
    tone: 'idle',
    time: leftText(first ? durationMs(first) : 0),
    name: first ? String(first.name).trim() : t('Tablero vacío'),
    next: entries.length > 1 ? entries[1].name : null,
    cycle: total > 0 ? tn('{n} ciclo', '{n} ciclos', total) : '',
  };
}

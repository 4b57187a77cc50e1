// What the page's live region says (app/LiveRegionView.jsx) about a run: its
// changes as a screen reader should hear them. Plain functions of the timer's
// events and the board's entries; every text is in RUN_TEXT, in the language
// shown. Comes with the timer's engine (app/parts/timer.js).
import { durationMs } from '../routine/index.js';
import { t, tn } from '../ground/i18n.js';

export const RUN_TEXT = {
  seconds: (n) => tn('{n} segundo', '{n} segundos', n),
  minutes: (n) => tn('{n} minuto', '{n} minutos', n),
  minutesAndSeconds: (minutes, seconds) => t('{minutes} y {seconds}', { minutes, seconds }),
  entry: (name, duration) => t('{name}, {duration}', { name, duration }),
  entryLeft: (name, duration) => t('{name}, quedan {duration}', { name, duration }),
  // One second or one minute alone is singular: "queda 1 segundo".
  entryLeftOne: (name, duration) => t('{name}, queda {duration}', { name, duration }),
  extended: t('30 segundos más'),
  again: t('De nuevo'),
  cycle: (number, count) => t('Ciclo {number} de {count}', { number, count }),
  finished: t('Rutina terminada'),
  paused: t('En pausa'),
  reset: t('Rutina reiniciada'),
};

// "30 segundos", "1 minuto", "2 minutos y 5 segundos": whole seconds, rounded up.
export function spokenDuration(ms) {
  const total = Math.ceil(Math.max(0, ms) / 1000);
  const minutes = Math.floor(total / 60);
  const seconds = total % 60;
  if (minutes === 0) return RUN_TEXT.seconds(seconds);
  if (seconds === 0) return RUN_TEXT.minutes(minutes);
  return RUN_TEXT.minutesAndSeconds(RUN_TEXT.minutes(minutes), RUN_TEXT.seconds(seconds));
}

// "Plancha, 30 segundos": an entry as it starts.
export function entryStart(entry) {
  return RUN_TEXT.entry(entry.name.trim(), spokenDuration(durationMs(entry)));
}

// "Plancha, quedan 12 segundos", "Plancha, queda 1 minuto": what is left of
// an entry (spokenDuration's whole seconds, rounded up).
function timeLeft(name, ms) {
  const seconds = Math.ceil(Math.max(0, ms) / 1000);
  const left = seconds === 1 || seconds === 60 ? RUN_TEXT.entryLeftOne : RUN_TEXT.entryLeft;
  return left(name, spokenDuration(ms));
}

const join = (parts) => (parts.length === 0 ? null : parts.join('. '));

// What one tick of the timer's events changed (model.js, IntervalTimer.tick),
// or null when nothing worth saying happened (a count-in beep, the last entry
// of a cycle finishing: the cycle's end follows on the next tick). `cycles` is
// the run's number of cycles.
export function tickAnnouncement(events, { entries, cycles }) {
  const parts = [];
  for (const event of events) {
    if (event.type === 'entry' && event.tone === 'entry') {
      const next = entries[event.index + 1];
      if (next) parts.push(entryStart(next));
    } else if (event.type === 'cycle' && event.cyclesLeft > 0) {
      parts.push(RUN_TEXT.cycle(cycles - event.cyclesLeft + 1, cycles));
      if (entries[0]) parts.push(entryStart(entries[0]));
    } else if (event.type === 'routine') {
      parts.push(RUN_TEXT.finished);
    }
  }
  return join(parts);
}

// What an accepted press of the timer's buttons changed: 'play' (`fresh` when
// a new run starts), 'pause', 'reset', 'extend' (+30 s) or 'previous' (the
// running entry, or the one before, starts again). `current` is the running
// entry and its time left (IntervalTimer.current), for a run that goes on.
export function pressAnnouncement(action, fresh, { entries, cycles, current }) {
  if (action === 'pause') return RUN_TEXT.paused;
  if (action === 'reset') return RUN_TEXT.reset;
  const running = current && entries[current.index];
  const name = running ? running.name.trim() : null;
  if (action === 'extend')
    return running ? join([RUN_TEXT.extended, timeLeft(name, current.leftMs)]) : null;
  if (action === 'previous')
    return running
      ? join([RUN_TEXT.again, RUN_TEXT.entry(name, spokenDuration(current.leftMs))])
      : null;
  if (action !== 'play') return null;
  if (!fresh) return running ? timeLeft(name, current.leftMs) : null;
  const parts = [];
  if (cycles > 1) parts.push(RUN_TEXT.cycle(1, cycles));
  if (entries[0]) parts.push(entryStart(entries[0]));
  return join(parts);
}

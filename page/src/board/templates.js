// Ready-made routines offered in "Rutinas". One click puts a template on the
// board, as loading a saved routine does (refused while a run holds the
// board); the items it names that the catalogue lacks are added to it. No
// saved routine and no catalogue item already there is changed. The names
// are in the language shown: the items a template adds to the catalogue become
// the person's own, named as the person read them in the list.
//
// Pomodoro is 25 min of work and 5 of rest four times, then the long rest:
// nine entries and one cycle, so the long rest comes once, at the end.

import { ALERT_LOAD_WHILE_RUNNING } from '../routine/index.js';
import { newEntry } from './model.js';
import { t } from '../ground/i18n.js';

export const WORK = t('Trabajo');
export const REST = t('Descanso');
export const LONG_REST = t('Descanso largo');
export const WARM_UP = t('Calentamiento');

const entry = (name, minutes, seconds) => ({ name, minutes, seconds });
const pomodoro = [1, 2, 3, 4].flatMap(() => [entry(WORK, 25, 0), entry(REST, 5, 0)]);

export const TEMPLATES = [
  {
    name: 'Tabata',
    summary: t('20 s trabajo / 10 s descanso × 8'),
    entries: [entry(WORK, 0, 20), entry(REST, 0, 10)],
    cycles: 8,
  },
  { name: 'EMOM', summary: t('10 × 1 min trabajo'), entries: [entry(WORK, 1, 0)], cycles: 10 },
  {
    name: 'Pomodoro',
    summary: t('25 min trabajo / 5 min descanso × 4, luego 15 min'),
    entries: [...pomodoro, entry(LONG_REST, 15, 0)],
    cycles: 1,
  },
  { name: t('Calentamiento'), summary: t('5 min'), entries: [entry(WARM_UP, 5, 0)], cycles: 1 },
];

// The board for `template`: { entries, cycles, countIn, missing } with the
// names the catalogue (`names`) lacks, once each in order; or { alert } while
// a run holds the board.
export function templateBoard(template, { running, names }) {
  if (running) return { alert: ALERT_LOAD_WHILE_RUNNING };
  const have = new Set(names);
  const missing = [];
  for (const { name } of template.entries) {
    if (!have.has(name)) {
      have.add(name);
      missing.push(name);
    }
  }
  return {
    entries: template.entries.map((e) => ({
      ...newEntry(e.name),
      minutes: String(e.minutes),
      seconds: String(e.seconds),
    })),
    cycles: template.cycles,
    countIn: true,
    missing,
  };
}

// The training log's rules, with no view code: which runs are recorded, the
// record's form, reading the stored lines, the chart's days, the weekly
// totals and the CSV export.
//
// A record is one JSON object per line:
//   { "at": ISO time of the end, "routine": name, "entries": finished entries,
//     "cycles": cycles done, "activeSeconds": time the stopwatch ran }

import { twoDigits } from '../ground/format.js';
import { language, t } from '../ground/i18n.js';

// What a record of a routine without a name holds; shown in the language shown.
export const NO_NAME = 'Sin nombre';
export const routineLabel = (name) => (name === NO_NAME ? t('Sin nombre') : name);
export const CHART_DAYS = 28;

// A routine that ran to its end is recorded; one stopped with Reset only if
// at least one entry had finished.
export function shouldRecord({ ended, finishedEntries }) {
  return ended || finishedEntries > 0;
}

export function makeRecord({ at, routine, finishedEntries, cyclesDone, activeMs }) {
  const name = typeof routine === 'string' && routine.trim() !== '' ? routine : NO_NAME;
  return {
    at: new Date(at).toISOString(),
    routine: name,
    entries: finishedEntries,
    cycles: cyclesDone,
    activeSeconds: Math.max(0, Math.round(activeMs / 1000)),
  };
}

function isRecord(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    typeof value.at === 'string' &&
    Number.isFinite(Date.parse(value.at)) &&
    typeof value.routine === 'string' &&
    Number.isInteger(value.entries) &&
    Number.isInteger(value.cycles) &&
    Number.isFinite(value.activeSeconds) &&
    value.activeSeconds >= 0
  );
}

// Reads the stored text. A line that is not a record (cut short by a crash,
// edited by hand) is skipped and its number reported; it never stops the rest.
export function parseLog(text) {
  const records = [];
  const damaged = [];
  (text ?? '').split('\n').forEach((line, index) => {
    if (line.trim() === '') return;
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      damaged.push(index + 1);
      return;
    }
    if (isRecord(value)) records.push(value);
    else damaged.push(index + 1);
  });
  return { records, damaged };
}

// The newest `count` records, newest first.
export function lastSessions(records, count = 10) {
  return [...records].sort((a, b) => Date.parse(b.at) - Date.parse(a.at)).slice(0, count);
}

// The local calendar day of a time, as "YYYY-MM-DD".
export function dayKey(time) {
  const d = new Date(time);
  return `${d.getFullYear()}-${twoDigits(d.getMonth() + 1)}-${twoDigits(d.getDate())}`;
}

function startOfDay(time) {
  const d = new Date(time);
  d.setHours(0, 0, 0, 0);
  return d;
}

// Training minutes per local day over the last `days` days, oldest first,
// ending today; days without training are 0.
export function dailyMinutes(records, now, days = CHART_DAYS) {
  const today = startOfDay(now);
  const result = [];
  const index = new Map();
  for (let i = days - 1; i >= 0; i--) {
    const day = new Date(today);
    day.setDate(today.getDate() - i); // calendar days, right across a clock change
    const entry = { day: dayKey(day), minutes: 0 };
    index.set(entry.day, entry);
    result.push(entry);
  }
  for (const record of records) {
    const entry = index.get(dayKey(record.at));
    if (entry) entry.minutes += record.activeSeconds / 60;
  }
  return result;
}

// Minutes this week and the week before; weeks start on Monday.
export function weekTotals(records, now) {
  const monday = startOfDay(now);
  monday.setDate(monday.getDate() - ((monday.getDay() + 6) % 7));
  const previous = new Date(monday);
  previous.setDate(monday.getDate() - 7);
  const next = new Date(monday);
  next.setDate(monday.getDate() + 7);
  let thisWeek = 0;
  let previousWeek = 0;
  for (const record of records) {
    const at = Date.parse(record.at);
    if (at >= monday.getTime() && at < next.getTime()) thisWeek += record.activeSeconds / 60;
    else if (at >= previous.getTime() && at < monday.getTime())
      previousWeek += record.activeSeconds / 60;
  }
  return { thisWeek, previousWeek };
}

// Minutes as a person reads them: whole minutes, or "<1" for a short start.
export function formatMinutes(minutes) {
  if (minutes > 0 && minutes < 1) return '<1';
  return new Intl.NumberFormat(language()).format(Math.round(minutes));
}

// A CSV field: quoted when it holds a separator, a quote or a line break. A
// text that a spreadsheet would run as a formula gets a leading apostrophe.
function csvField(value) {
  let text = String(value);
  if (typeof value === 'string' && /^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return /[",\n\r;]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export const CSV_HEADER = [
  t('fecha'),
  t('hora'),
  t('rutina'),
  t('entradas'),
  t('ciclos'),
  t('minutos activos'),
];

// The whole log as CSV (comma-separated, one line per record, oldest first),
// with local dates and times. The header is in the language shown; dates stay
// "YYYY-MM-DD" and numbers keep the decimal point in every language, so that a
// spreadsheet reads the columns the same whichever language wrote them.
export function toCsv(records) {
  const rows = [...records]
    .sort((a, b) => Date.parse(a.at) - Date.parse(b.at))
    .map((r) => {
      const at = new Date(r.at);
      return [
        dayKey(at),
        `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`,
        routineLabel(r.routine),
        r.entries,
        r.cycles,
        (r.activeSeconds / 60).toFixed(1),
      ];
    });
  return [CSV_HEADER, ...rows].map((row) => row.map(csvField).join(',')).join('\r\n') + '\r\n';
}

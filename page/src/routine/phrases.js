// What the spoken coach says, in Spanish words: plain functions on the
// board's entries.
//
//  - at Play: the first entry and its length ("Plancha, treinta segundos"),
//    after "Ciclo uno de tres" when the routine has more than one cycle;
//  - when an entry finishes: the next one and its length; at the end of a
//    cycle "Ciclo dos de tres" and the first entry; at the end of the run
//    "Rutina terminada";
//  - halfway through an entry of HALF_MIN_MS or more: "Mitad".
//
// Numbers are words, agreeing with what they count: "un segundo",
// "veintiún segundos", "una hora", "Ciclo veintiuno de treinta".

import { durationMs } from './fields.js';

export const END_PHRASE = 'Rutina terminada';
export const HALF_PHRASE = 'Mitad';
export const HALF_MIN_MS = 30_000;

const UNITS = [
  'cero',
  'uno',
  'dos',
  'tres',
  'cuatro',
  'cinco',
  'seis',
  'siete',
  'ocho',
  'nueve',
  'diez',
  'once',
  'doce',
  'trece',
  'catorce',
  'quince',
  'dieciséis',
  'diecisiete',
  'dieciocho',
  'diecinueve',
  'veinte',
  'veintiuno',
  'veintidós',
  'veintitrés',
  'veinticuatro',
  'veinticinco',
  'veintiséis',
  'veintisiete',
  'veintiocho',
  'veintinueve',
];
const TENS = [
  '',
  '',
  '',
  'treinta',
  'cuarenta',
  'cincuenta',
  'sesenta',
  'setenta',
  'ochenta',
  'noventa',
];
const HUNDREDS = [
  '',
  'ciento',
  'doscientos',
  'trescientos',
  'cuatrocientos',
  'quinientos',
  'seiscientos',
  'setecientos',
  'ochocientos',
  'novecientos',
];

// "uno" ending a number, as it reads before a noun of `gender`: 'm' apocopates
// it ("un", "veintiún"), 'f' makes it "una"/"veintiuna", anything else keeps
// it as counted aloud.
function agree(words, gender) {
  if (gender === 'm') {
    if (words.endsWith('veintiuno')) return words.slice(0, -3) + 'ún';
    if (words.endsWith('uno')) return words.slice(0, -1);
  } else if (gender === 'f') {
    if (words.endsWith('uno')) return words.slice(0, -1) + 'a';
  }
  return words;
}

// A whole number from 0 to 999 999 in words.
export function numberWords(n, gender = null) {
  if (!Number.isInteger(n) || n < 0 || n > 999_999) return String(n);
  return agree(spell(n, gender), gender);
}

function spell(n, gender) {
  if (n < 30) return UNITS[n];
  if (n < 100) {
    const unit = n % 10;
    return unit === 0 ? TENS[n / 10] : `${TENS[(n - unit) / 10]} y ${UNITS[unit]}`;
  }
  if (n < 1000) {
    const rest = n % 100;
    if (n === 100) return 'cien';
    let hundreds = HUNDREDS[(n - rest) / 100];
    if (gender === 'f') hundreds = hundreds.replace(/ientos$/, 'ientas');
    return rest === 0 ? hundreds : `${hundreds} ${spell(rest, gender)}`;
  }
  const rest = n % 1000;
  const thousands = (n - rest) / 1000;
  const head = thousands === 1 ? 'mil' : `${agree(spell(thousands, gender), gender || 'm')} mil`;
  return rest === 0 ? head : `${head} ${spell(rest, gender)}`;
}

// "un segundo", "dos minutos", "una hora".
function counted(n, singular, plural, gender) {
  return `${numberWords(n, gender)} ${n === 1 ? singular : plural}`;
}

// A length in words: 90 s → "un minuto y treinta segundos", 0 → "cero segundos".
export function durationWords(ms) {
  const total = Math.max(0, Math.round(ms / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  const parts = [];
  if (hours > 0) parts.push(counted(hours, 'hora', 'horas', 'f'));
  if (minutes > 0) parts.push(counted(minutes, 'minuto', 'minutos', 'm'));
  if (seconds > 0 || parts.length === 0) parts.push(counted(seconds, 'segundo', 'segundos', 'm'));
  if (parts.length === 1) return parts[0];
  return `${parts.slice(0, -1).join(', ')} y ${parts.at(-1)}`;
}

// "Plancha, treinta segundos"; an entry without a name says only its length.
export function entryPhrase(entry) {
  const name = String(entry.name ?? '').trim();
  const length = durationWords(durationMs(entry));
  return name === '' ? length : `${name}, ${length}`;
}

// "Ciclo dos de tres".
export const cyclePhrase = (number, total) =>
  `Ciclo ${numberWords(number)} de ${numberWords(total)}`;

// What is said at Play, for a routine of `cycles` cycles.
export function startPhrase(entries, cycles) {
  if (entries.length === 0) return null;
  const first = entryPhrase(entries[0]);
  return cycles > 1 ? `${cyclePhrase(1, cycles)}. ${first}` : first;
}

// What is said when entry `index` of cycle `cycle` (1-based) of `cycles`
// finishes.
export function finishPhrase(entries, index, cycle, cycles) {
  if (index + 1 < entries.length) return entryPhrase(entries[index + 1]);
  if (cycle < cycles) return `${cyclePhrase(cycle + 1, cycles)}. ${entryPhrase(entries[0])}`;
  return END_PHRASE;
}

// Whether "Mitad" is said in the middle of `entry`.
export const saysHalf = (entry) => durationMs(entry) >= HALF_MIN_MS;

// Every phrase a run of the routine may say in cycles `from` to `to`, each
// once, and the one said at Play: what to synthesise ahead.
export function routinePhrases(entries, cycles, { half = true, from = 1, to = Infinity } = {}) {
  const count = Math.max(1, Math.min(99, cycles ?? 1));
  const out = new Set();
  const start = startPhrase(entries, count);
  if (start === null) return [];
  out.add(start);
  for (let cycle = Math.max(1, from); cycle <= Math.min(count, to); cycle += 1) {
    for (let i = 0; i < entries.length; i += 1) out.add(finishPhrase(entries, i, cycle, count));
  }
  if (half && entries.some(saysHalf)) out.add(HALF_PHRASE);
  return [...out];
}

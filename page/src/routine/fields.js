// Reading the number fields of the routine board and the cycle field.

// A routine started with the count-in first sounds this many beeps, one a second.
export const COUNT_IN_BEEPS = 3;

// The integer part of a field's text: the digits before any decimal point or
// exponent, with their sign ("2.9" reads 2, "-3" reads -3). NaN when there is none.
export function readInt(text) {
  return Number.parseInt(String(text ?? '').trim(), 10);
}

// A number field whose text is not a valid number reports an empty value, so an
// entry's field counts as empty when its text is blank or not a number.
export function isEmptyField(text) {
  const t = String(text ?? '').trim();
  return t === '' || !Number.isFinite(Number(t));
}

export function hasEmptyField(entries) {
  return entries.some((e) => isEmptyField(e.minutes) || isEmptyField(e.seconds));
}

// An entry's duration in milliseconds. During a run a field that holds no
// number counts as 0, so an emptied field cannot stall the routine.
export function durationMs(entry) {
  const m = readInt(entry.minutes);
  const s = readInt(entry.seconds);
  return ((Number.isNaN(m) ? 0 : m) * 60 + (Number.isNaN(s) ? 0 : s)) * 1000;
}

// The cycle field: integer part, then limited to 0..99; null when empty.
export function parseCycleText(text) {
  const n = readInt(text);
  if (Number.isNaN(n)) return null;
  return Math.min(99, Math.max(0, n));
}

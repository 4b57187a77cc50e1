// A whole number of at least two digits: 7 -> "07", 42 -> "42", 123 -> "123".
export const twoDigits = (n) => String(n).padStart(2, '0');

// Minutes, ":" and two-digit seconds. Seconds are rounded (halves up), and a
// rounding that reaches 60 is carried into the minutes: 59 500 ms is 1:00.
export function formatTime(ms) {
  const total = Number.isFinite(ms) && ms > 0 ? ms : 0;
  let minutes = Math.floor(total / 60000);
  let seconds = Math.round((total % 60000) / 1000);
  if (seconds === 60) {
    minutes += 1;
    seconds = 0;
  }
  return `${minutes}:${seconds < 10 ? '0' : ''}${seconds}`;
}

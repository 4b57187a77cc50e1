// A whole number of at least two digits: 7 -> "07", 42 -> "42", 123 -> "123".
export const twoDigits = (n) => String(n).padStart(2, '0');

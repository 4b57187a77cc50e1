// How long a sign-in holds. Spotify ends a grant six months after the person
// gave consent in the browser, and refreshing does not extend it; the native
// side keeps that date with the refresh token and answers it with every token
// (`consented_at`). The settings menu says until when the sign-in holds, and
// in its last week a note suggests signing in again, at most once a day.
import { language, t } from '../ground/i18n.js';

// The consent date (ms since the epoch) of the kept sign-in, as last answered.
export const CONSENT_KEY = 'spotify_sign_in_consent';
// The local day ("YYYY-MM-DD") the last reminder was shown.
export const REMINDED_KEY = 'spotify_sign_in_reminded';
export const REMIND_DAYS = 7;
const DAY_MS = 24 * 60 * 60 * 1000;

// Six calendar months after `consentedAt`, by local time; a day the month
// does not have becomes its last day (31 August → 28 or 29 February), so the
// date shown is never later than Spotify's.
export function signInEnds(consentedAt) {
  const start = new Date(consentedAt);
  const end = new Date(start.getTime());
  end.setDate(1);
  end.setMonth(start.getMonth() + 6);
  const lastDay = new Date(end.getFullYear(), end.getMonth() + 1, 0).getDate();
  end.setDate(Math.min(start.getDate(), lastDay));
  return end.getTime();
}

// "14 de junio de 2027" ("June 14, 2027" in English), by local time.
export function longDate(ms) {
  return new Intl.DateTimeFormat(language(), {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
  }).format(new Date(ms));
}

export const validUntilText = (consentedAt) =>
  t('Sesión válida hasta el {date}', { date: longDate(signInEnds(consentedAt)) });

export const reminderText = (consentedAt) =>
  t(
    'La sesión de Spotify vence el {date}: Spotify la da por terminada seis meses después de iniciarla. ' +
      'Para seguir sin cortes, cierre la sesión y vuelva a iniciarla desde el menú de ajustes.',
    { date: longDate(signInEnds(consentedAt)) },
  );

const dayKey = (ms) => {
  const d = new Date(ms);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

// A usable consent date from an answer's or the storage's value, or null.
export function consentFrom(value) {
  const ms = typeof value === 'string' && value !== '' ? Number(value) : value;
  return typeof ms === 'number' && Number.isFinite(ms) && ms > 0 ? ms : null;
}

// The reminder's text when one is due now (the sign-in's last week, not yet
// shown today), else null. Marks today as reminded when it answers a text.
export function takeReminder(storage, consentedAt, now) {
  if (consentedAt === null) return null;
  const ends = signInEnds(consentedAt);
  if (now < ends - REMIND_DAYS * DAY_MS || now >= ends) return null;
  const today = dayKey(now);
  if (storage.getItem(REMINDED_KEY) === today) return null;
  storage.setItem(REMINDED_KEY, today);
  return reminderText(consentedAt);
}

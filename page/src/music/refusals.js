// What each answer of Spotify's Web API means for the page, and the Spanish
// text a person reads for each refusal. Spotify's error bodies look like
// {"error":{"status":403,"message":"…","reason":"PREMIUM_REQUIRED"}}; some
// refusals come as plain text instead, so both are read.
import { t } from '../ground/i18n.js';

export const MESSAGES = {
  premium: t(
    'Para controlar la reproducción hace falta una cuenta de Spotify Premium. Esta cuenta no la tiene, ' +
      'así que Spotify rechaza las órdenes de reproducción.',
  ),
  unregistered: t(
    'Esta cuenta de Spotify no está registrada en la aplicación de Spotify que usa Corvane. El propietario de ' +
      'la aplicación debe añadirla en «User Management» del panel de desarrollador de Spotify (hasta cinco ' +
      'cuentas además de la suya).',
  ),
  expired: t(
    'La sesión de Spotify ha caducado o ya no es válida. Cierre la sesión de Spotify y vuelva a iniciarla.',
  ),
  rateLimited: t(
    'Spotify ha recibido demasiadas peticiones. Espere unos segundos y vuelva a intentarlo.',
  ),
  quota: t(
    'Esta aplicación ha agotado su cuota de peticiones a Spotify. Vuelva a intentarlo dentro de unas horas.',
  ),
  noDevice: t(
    'No hay ningún dispositivo de Spotify disponible. Abra Spotify en un teléfono o un ordenador con esta ' +
      'cuenta y vuelva a intentarlo.',
  ),
  forbidden: t('Spotify ha rechazado la orden (403).'),
  notFound: t('Spotify no encuentra lo que se le ha pedido (404).'),
  badRequest: t('Spotify no ha aceptado la orden (400).'),
  server: t('Spotify no responde bien en este momento. Vuelva a intentarlo más tarde.'),
  network: t('No se pudo conectar con Spotify. Compruebe la conexión a internet.'),
  other: t('Spotify ha respondido con un error.'),
};

// Reads the error object's reason and message, or a plain-text body.
export function errorDetails(body) {
  if (typeof body === 'string') return { reason: '', message: body };
  const error = body && typeof body === 'object' ? body.error : undefined;
  if (error && typeof error === 'object') {
    return { reason: String(error.reason ?? ''), message: String(error.message ?? '') };
  }
  if (typeof error === 'string')
    return { reason: '', message: String(body.error_description ?? error) };
  return { reason: '', message: '' };
}

// The kind of an answer: null for success (2xx other than 204), 'empty' for
// 204, else the refusal's kind (a key of MESSAGES, or 'noDevice').
export function classify(status, body) {
  if (status === 0) return 'network';
  if (status === 204) return 'empty';
  if (status >= 200 && status < 300) return null;
  const { reason, message } = errorDetails(body);
  if (status === 401) return 'expired';
  if (status === 403) {
    // The owner's missing subscription says "Active premium subscription required for the owner of the app".
    if (reason === 'PREMIUM_REQUIRED' || /premium (subscription )?required/i.test(message))
      return 'premium';
    if (/not be registered|not registered/i.test(message)) return 'unregistered';
    return 'forbidden';
  }
  if (status === 404)
    return reason === 'NO_ACTIVE_DEVICE' || /no active device/i.test(message)
      ? 'noDevice'
      : 'notFound';
  if (status === 429) return reason === 'QUOTA_EXCEEDED' ? 'quota' : 'rateLimited';
  if (status === 400) return 'badRequest';
  if (status >= 500) return 'server';
  return 'other';
}

// Whether an answer did what was asked: a success, with a body or without.
export const succeeded = (answer) => answer.kind === null || answer.kind === 'empty';

// The text shown for a refusal: the kind's sentence, with Spotify's own
// message after it for the generic kinds so nothing is hidden.
export function refusalText(kind, body) {
  const text = MESSAGES[kind] ?? MESSAGES.other;
  if (['forbidden', 'notFound', 'badRequest', 'other', 'server'].includes(kind)) {
    const { message } = errorDetails(body);
    if (message && message.length <= 200) return `${text} ${message}`;
  }
  return text;
}

// Seconds to wait from a Retry-After header (whole seconds; a date is also
// allowed by HTTP). Falls back to `fallback` seconds when absent or unreadable.
export function retryAfterSeconds(header, now, fallback = 5) {
  if (header === null || header === undefined || header === '') return fallback;
  const seconds = Number(header);
  if (Number.isFinite(seconds) && seconds >= 0) return seconds;
  const date = Date.parse(header);
  if (Number.isFinite(date)) return Math.max(0, Math.ceil((date - now) / 1000));
  return fallback;
}

// Tells a refusal kind once: the poll and the page's own background requests
// run again and again, and must not show the same text every three seconds.
// A person's click shows its refusal every time (`always`). `tell(text,
// { background })` is the window's notes (ground/notes.js): what comes from the
// background is always a note, never a box that would stop a running timer.
// `onShown(kind, { background })` hears each refusal told.
export function createRefusalTeller(tell, onShown = () => {}) {
  const shown = new Set();
  return {
    show(kind, body, { always = false } = {}) {
      if (!always && shown.has(kind)) return;
      shown.add(kind);
      tell(refusalText(kind, body), { background: !always });
      onShown(kind, { background: !always });
    },
    reset() {
      shown.clear();
    },
  };
}

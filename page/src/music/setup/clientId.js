// The Spotify application's client id as a person types it, and the
// addresses the set-up dialog gives.
import { t, tn } from '../../ground/i18n.js';

export const REDIRECT_URI = 'http://127.0.0.1:8888/callback';
export const DASHBOARD_URL = 'https://developer.spotify.com/dashboard';
export const CLIENT_ID_LENGTH = 32;

// What the field holds, as it is kept: without blanks around it, in lower case
// (Spotify shows client ids in lower case; the native side keeps them so too).
export const normalizeClientId = (text) => text.trim().toLowerCase();

// Why the text is not a client id yet, or null when it is one. An empty field
// has nothing to say while typing (`{ submitting }` asks for the id).
export function clientIdDraftProblem(text, { submitting = false } = {}) {
  const id = text.trim();
  if (id === '') return submitting ? t('Pegue el client id de su aplicación de Spotify.') : null;
  const wrong = id.match(/[^0-9a-f]/i);
  if (wrong) {
    return t(
      'El client id solo tiene cifras y letras de la a a la f; «{character}» no puede estar en él.',
      { character: wrong[0] },
    );
  }
  if (id.length < CLIENT_ID_LENGTH) {
    const n = CLIENT_ID_LENGTH - id.length;
    return tn(
      'Falta {n} carácter: el client id tiene 32.',
      'Faltan {n} caracteres: el client id tiene 32.',
      n,
    );
  }
  if (id.length > CLIENT_ID_LENGTH) {
    const n = id.length - CLIENT_ID_LENGTH;
    return tn(
      'Sobra {n} carácter: el client id tiene 32.',
      'Sobran {n} caracteres: el client id tiene 32.',
      n,
    );
  }
  return null;
}

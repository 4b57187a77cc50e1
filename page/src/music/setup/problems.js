// Refusals that mean the Spotify application is set up wrong, and what the
// set-up dialog says to fix for each. Spotify says some of them only in the
// browser (the authorize page: "INVALID_CLIENT: Invalid client" for an
// unknown client id, "INVALID_CLIENT: Invalid redirect URI" for a redirect
// address the application lacks): the browser then never comes back, so a
// sign-in that waits long shows the hint for those. The others reach Corvane:
// the token endpoint's refusal (400 {"error":"invalid_client"}), and the Web
// API's 403 for an account missing from the application's users ("User not
// registered in the Developer Dashboard") or without Premium ("Premium
// required", reason PREMIUM_REQUIRED; "Active premium subscription required
// for the owner of the app").
import { t } from '../../ground/i18n.js';

export const SETUP_PROBLEMS = {
  missing: t(
    'Corvane todavía no sabe con qué aplicación de Spotify iniciar sesión. Siga los pasos y pegue el ' +
      'client id de su aplicación.',
  ),
  badId: t(
    'El client id configurado no es válido: debe tener 32 caracteres hexadecimales. Corríjalo donde está ' +
      'configurado.',
  ),
  accountsRefused: t(
    'El servicio de cuentas de Spotify rechazó el inicio de sesión. Compruebe que el client id sea el de ' +
      'su aplicación y que la aplicación tenga exactamente la dirección de redirección de abajo.',
  ),
  waitedLong: t(
    'El navegador aún no ha vuelto. Si muestra «INVALID_CLIENT: Invalid client», el client id no es de ' +
      'ninguna aplicación: cópielo otra vez del panel. Si muestra «INVALID_CLIENT: Invalid redirect URI», ' +
      'añada la dirección de redirección de abajo a la aplicación y guarde los cambios.',
  ),
  unregistered: t(
    'Spotify no deja usar la aplicación a esta cuenta («User not registered in the Developer Dashboard»). ' +
      'El propietario de la aplicación debe añadirla, con su nombre y su correo, en «User Management».',
  ),
  premium: t(
    'Spotify pide Premium («Premium required»): el propietario de la aplicación necesita Spotify ' +
      'Premium, y para controlar la reproducción también la cuenta con la que se inicia sesión.',
  ),
};

// A sign-in waiting this long for the browser shows the hint above.
export const WAITED_LONG_MS = 20000;

// The problem a failed sign-in's error text (the native side's) means, or null.
// The token endpoint's refusals all come as one text: an unknown client id
// (invalid_client) or a redirect address the application does not have
// (invalid_grant) are what the person can fix.
export function problemOfLoginError(text) {
  if (text === 'Server returned error response') return 'accountsRefused';
  return null;
}

// The problem a Web API refusal's kind (refusals.js) means, or null.
export function problemOfRefusal(kind) {
  return kind === 'unregistered' || kind === 'premium' ? kind : null;
}

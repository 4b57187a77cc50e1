// What the Spotify session (session.js) says: the sign-in's alerts, the notes
// about the kept sign-in and a failed sign-in's alert, in the language shown.
import { t } from '../ground/i18n.js';

// The sign-in alerts are English in the Spanish interface too; the error shown
// after "Login Failed: " is the native side's own text and stays as given.
export const ALERT_LOGIN_OK = t('Login Successful!');
export const ALERT_NO_CLIENT_ID = t(
  'Falta el identificador de cliente de Spotify (client id). Registre su propia aplicación en el panel de ' +
    'desarrollador de Spotify y ponga su client id en la variable de entorno CORVANE_SPOTIFY_CLIENT_ID antes de ' +
    'abrir Corvane, o compile con cmake -DCORVANE_SPOTIFY_CLIENT_ID=<client id>. El README (sección «Spotify») ' +
    'explica los pasos.',
);
export const ALERT_BAD_CLIENT_ID = t(
  'El identificador de cliente de Spotify configurado no es válido: debe tener 32 caracteres hexadecimales en ' +
    'minúsculas. Corríjalo en CORVANE_SPOTIFY_CLIENT_ID o en la opción de CMake del mismo nombre.',
);

export const notKeptText = (why) =>
  t(
    'No se pudo guardar el inicio de sesión de Spotify: {why}. Sin él, la sesión dura como mucho una ' +
      'hora y no sigue al volver a abrir Corvane.',
    { why },
  );
export const setAsideText = (file, copy, { signedOut }) =>
  t(
    'El archivo del inicio de sesión de Spotify ({file}) estaba dañado y no se podía leer. Se guardó ' +
      'aparte, sin cambios, como {copy}.',
    { file, copy },
  ) +
  (signedOut
    ? ` ${t('La sesión de Spotify queda cerrada: vuelva a iniciarla desde el menú de ajustes.')}`
    : '');
export const forgetFailedText = (why) =>
  t(
    'No se pudo borrar el inicio de sesión guardado de Spotify: {why}. Vuelva a cerrar la sesión ' +
      'cuando el llavero del escritorio responda.',
    { why },
  );

// The native side's sign-in failures are short English texts; the alert keeps
// them and adds what a person can do about the usual ones.
const LOGIN_HINTS = [
  [
    /^No code found$/,
    t(
      'Spotify no concedió el acceso: se rechazó la autorización en el navegador, o la aplicación de ' +
        'Spotify no tiene la dirección de redirección http://127.0.0.1:8888/callback.',
    ),
  ],
  [
    /^Server returned error response$/,
    t(
      'El servicio de cuentas de Spotify rechazó el inicio de sesión. Compruebe el ' +
        'client id y que la dirección de redirección de la aplicación sea http://127.0.0.1:8888/callback.',
    ),
  ],
  [
    /^State mismatch$/,
    t('La respuesta que llegó del navegador no era de este inicio de sesión. Vuelva a intentarlo.'),
  ],
  [
    /os error 98\)$/,
    t('El puerto 8888 está ocupado por otro programa. Ciérrelo y vuelva a intentarlo.'),
  ],
  [
    /^(Failed to parse server response|Other error: .*)$/,
    t(
      'El servicio de cuentas de Spotify respondió algo inesperado. Vuelva a intentarlo más tarde.',
    ),
  ],
];

export function loginFailedText(text) {
  const hint = LOGIN_HINTS.find(([pattern]) => pattern.test(text))?.[1];
  const failed = t('Login Failed: {error}', { error: text });
  return hint ? `${failed}\n\n${hint}` : failed;
}

// What the Spotify session (session.js) says: the sign-in's alerts and the
// notes about the kept sign-in, in the language shown.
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

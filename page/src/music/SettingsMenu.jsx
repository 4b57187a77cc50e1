import { IconDevices, IconLibrary, IconLogin, IconLogout } from '../ground/icons/music.jsx';
import { t } from '../ground/i18n.js';

// The settings menu: playlists, devices and sign-out while signed in; the
// sign-in button while signed out, or the waiting line and its cancel button
// while a sign-in waits for the browser. While signed in with a kept sign-in
// of known date, the line after says until when it holds. "Cambiar la
// aplicación de Spotify" (`onSetup`) opens the set-up dialog, except while a
// sign-in waits (the dialog then opens by itself if the browser is long).
// `children` end the menu (lines other parts of the page add: where the music
// comes from, the desktop's shortcuts).
export function SettingsMenu({
  signedIn,
  waiting,
  validUntil,
  onLogin,
  onCancelLogin,
  onPlaylists,
  onDevices,
  onLogout,
  onSetup,
  children,
}) {
  return (
    <section id="setting-option">
      {signedIn && (
        <>
          <button type="button" class="menu-playlists" onClick={onPlaylists}>
            <IconLibrary size="24px" /> {t('Playlists')}
          </button>
          <button type="button" class="menu-devices" onClick={onDevices}>
            <IconDevices size="24px" /> {t('Dispositivos')}
          </button>
          <button type="button" class="menu-logout" onClick={onLogout}>
            <IconLogout size="24px" /> {t('Cerrar Sesión de Spotify')}
          </button>
          {validUntil && <p class="sign-in-until">{validUntil}</p>}
        </>
      )}
      {!signedIn && !waiting && (
        <button type="button" class="login-spotify" onClick={onLogin}>
          <IconLogin size="25px" />
          {t('Iniciar sesión en Spotify')}
        </button>
      )}
      {!signedIn && waiting && (
        <>
          <p class="login-waiting">{t('Esperando al navegador…')}</p>
          <button type="button" class="login-cancel" onClick={onCancelLogin}>
            {t('Cancelar')}
          </button>
        </>
      )}
      {onSetup && (signedIn || !waiting) && (
        <button type="button" class="menu-spotify-app" onClick={onSetup}>
          {t('Cambiar la aplicación de Spotify')}
        </button>
      )}
      {children}
    </section>
  );
}

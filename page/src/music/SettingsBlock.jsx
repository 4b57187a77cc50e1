import { IconSettings } from '../icons/music.jsx';
import { useSubscription } from '../shell/useSubscription.js';
import { SettingsMenu } from './SettingsMenu.jsx';
import { PlaylistBrowser } from './PlaylistBrowser.jsx';
import { DevicePicker } from './DevicePicker.jsx';
import { validUntilText } from './signInLife.js';
import { t } from '../i18n.js';

// The settings block at the top left: the gear, the settings menu below it
// while open, and the container of the playlist and device lists.
export function SettingsBlock({ settings, music }) {
  const { token, waiting, consentedAt } = useSubscription(music.session, (session) => session);
  const browser = useSubscription(music.browser, (owner) => owner.state);
  const devices = useSubscription(music.picker, (owner) => owner.state);
  return (
    <>
      <section>
        <IconSettings
          id="setting-icon"
          size="35px"
          role="button"
          aria-label={t('Ajustes')}
          aria-hidden={undefined}
          tabindex="0"
          onClick={music.handleGear}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ' ') {
              // The key is the gear's alone: Space must not also reach the timer's shortcut.
              event.preventDefault();
              event.stopPropagation();
              music.handleGear();
            }
          }}
        />
      </section>
      {settings && (
        <SettingsMenu
          signedIn={Boolean(token)}
          waiting={waiting}
          validUntil={consentedAt ? validUntilText(consentedAt) : null}
          onLogin={music.handleSpotifyLogin}
          onCancelLogin={music.handleCancelLogin}
          onPlaylists={music.handlePlaylistsToggle}
          onDevices={music.handleDevicesToggle}
          onLogout={music.handleSpotifyLogout}
        />
      )}
      <div class="playlist-option-container">
        <PlaylistBrowser
          browser={browser}
          onToggle={music.handlePlaylistsToggle}
          onOpen={music.handleOpenPlaylist}
          onBack={music.handleBack}
          onPlay={music.handlePlayTrack}
          onPlayFromStart={music.handlePlayFromStart}
        />
        <DevicePicker
          devices={devices}
          onClose={music.handleDevicesToggle}
          onChoose={music.handleChooseDevice}
        />
      </div>
    </>
  );
}

import { useSubscription } from '../ground/useSubscription.js';
import { SettingsMenu } from './SettingsMenu.jsx';
import { PlaylistBrowser } from './PlaylistBrowser.jsx';
import { DevicePicker } from './DevicePicker.jsx';
import { validUntilText } from './signInLife.js';
import { SourceChoice } from '../players/partViews.js';
import { SetupDialog } from './setup/SetupDialog.jsx';

// The settings block at the top left, below the gear (Gear.jsx): the settings
// menu while open (`extra` at its end: lines other parts add), and the
// container of the playlist and device lists.
export function SettingsBlock({ settings, music, extra = null }) {
  const { token, waiting, consentedAt } = useSubscription(music.session, (session) => session);
  const browser = useSubscription(music.browser, (owner) => owner.state);
  const devices = useSubscription(music.picker, (owner) => owner.state);
  return (
    <>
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
          onSetup={music.handleSetup}
        >
          {music.players && <SourceChoice source={music.players.source} />}
          {extra}
        </SettingsMenu>
      )}
      <SetupDialog
        setup={music.setup}
        session={music.session}
        onCancelLogin={music.handleCancelLogin}
      />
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

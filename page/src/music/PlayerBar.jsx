import {
  IconPause,
  IconPlay,
  IconShuffle,
  IconSkipBack,
  IconSkipForward,
  IconSparkles,
} from '../ground/icons/music.jsx';
import { useSubscription } from '../ground/useSubscription.js';
import { formatTime, showsBar, volumeLabel, volumeValue } from './bar.js';
import { t } from '../ground/i18n.js';
import { PlayerSourceBar } from '../players/partViews.js';

// The player bar at the bottom: track, progress, volume, shuffle and the
// three control buttons. Drawn only while signed in with a known track.
// It stays below the window's edge until the pointer is over it or the focus
// is inside it (music.css), so Tab never lands on a hidden control.
// It redraws from the session and the bar's owner only: the progress tick
// redraws nothing else. With a player of this computer as the music's source
// that player's bar is drawn instead.
export function PlayerBar({ music }) {
  const local = useSubscription(music.players?.source ?? NO_SOURCE, (s) => s.active?.kind);
  if (local === 'player') return <PlayerSourceBar players={music.players} />;
  return <SpotifyBar music={music} />;
}

const NO_SOURCE = { subscribe: () => () => {}, active: null };

function SpotifyBar({ music }) {
  const token = useSubscription(music.session, (session) => session.token);
  const bar = useSubscription(music.controls, (controls) => controls.bar);
  if (!showsBar(token, bar)) return null;
  const { track } = bar;
  const image = track.album?.images?.[0]?.url;
  const artist = track.artists?.[0]?.name;
  return (
    <div class="player-spotify">
      <div id="spotify-container">
        <div class="spotify-player">
          <div class="track-info">
            {image && <img class="album-art" alt="" src={image} />}
            <div class="track-text">
              <div class="track-name">{track.name}</div>
              <div class="artist-name">{artist}</div>
            </div>
            <div class="track-random">
              <button
                type="button"
                class="bnt--random--container"
                aria-label={t('Aleatorio')}
                onClick={music.handleShuffle}
              >
                <IconShuffle class={bar.shuffle ? 'bnt--random' : 'bnt--random--disbled'} />
                {bar.shuffleMode === 2 && <IconSparkles class="random-ai" />}
              </button>
            </div>
          </div>
          <div>
            <div class="timeline-container">
              <span class="time-display">{formatTime(bar.position)}</span>
              <input
                type="range"
                class="timeline-slider"
                aria-label={t('Posición')}
                aria-valuetext={formatTime(bar.position)}
                min="0"
                max={bar.duration}
                value={bar.position}
                onInput={(e) => music.handleSeekInput(e.currentTarget.value)}
                onChange={(e) => music.handleSeekCommit(e.currentTarget.value)}
              />
              <span class="time-display">{formatTime(bar.duration)}</span>
              <div class="volume-container">
                <input
                  type="range"
                  class="volume-slider"
                  aria-label={t('Volumen')}
                  min="0"
                  max="100"
                  value={volumeValue(bar.volume)}
                  onInput={(e) => music.handleVolumeInput(e.currentTarget.value)}
                  onChange={(e) => music.handleVolumeCommit(e.currentTarget.value)}
                />
                <span class="volume-label">{volumeLabel(bar.volume)}</span>
              </div>
            </div>
          </div>
          <div class="player-controls">
            <ControlButton label={t('Anterior')} onClick={music.handlePrevious}>
              <IconSkipBack />
            </ControlButton>
            <ControlButton
              label={bar.paused ? t('Reproducir') : t('Pausa')}
              onClick={music.handleTogglePlay}
            >
              {bar.paused ? <IconPlay /> : <IconPause />}
            </ControlButton>
            <ControlButton label={t('Siguiente')} onClick={music.handleNext}>
              <IconSkipForward />
            </ControlButton>
          </div>
        </div>
      </div>
    </div>
  );
}

function ControlButton({ label, onClick, children }) {
  return (
    <button type="button" class="btn-spotify" aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}

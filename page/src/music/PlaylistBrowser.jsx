import { IconArrowBack, IconFileMusic, IconList, IconPlay } from '../ground/icons/music.jsx';
import { t } from '../ground/i18n.js';

// The playlists list or the tracks list of one playlist, never both.
export function PlaylistBrowser({ browser, onToggle, onOpen, onBack, onPlay, onPlayFromStart }) {
  if (browser.playlistsOpen) {
    return (
      <section id="playlist-option">
        <button type="button" aria-label={t('Cerrar las listas')} onClick={onToggle}>
          X
        </button>
        {browser.playlistsNote && <p class="music-note">{browser.playlistsNote}</p>}
        {browser.playlists.map((playlist) => (
          <button
            type="button"
            class="playlist"
            key={playlist.id}
            onClick={() => onOpen(playlist.id)}
          >
            <IconList size="21px" />
            {` ${playlist.name}`}
          </button>
        ))}
      </section>
    );
  }
  if (browser.tracksOpen) {
    return (
      <section id="playlist-option-tracks">
        <button type="button" onClick={onBack}>
          <IconArrowBack /> {t('Atras')}
        </button>
        {browser.tracksState === 'loading' && (
          <p class="music-note tracks-loading">{t('Cargando canciones…')}</p>
        )}
        {browser.tracksNote && <p class="music-note">{browser.tracksNote}</p>}
        {browser.tracksState === 'forbidden' && (
          <button type="button" class="play-from-start" onClick={onPlayFromStart}>
            <IconPlay size="21px" />
            {` ${t('Reproducir desde el principio')}`}
          </button>
        )}
        {browser.tracks.map((track, i) => (
          // A playlist may hold the same track twice: the position is the key.
          <button type="button" class="track" key={i} onClick={() => onPlay(track)}>
            <IconFileMusic size="25px" />
            {` ${track.name}`}
          </button>
        ))}
      </section>
    );
  }
  return null;
}

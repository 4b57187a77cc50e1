import { useEffect, useState } from 'preact/hooks';
import {
  IconFileMusic,
  IconPause,
  IconPlay,
  IconShuffle,
  IconSkipBack,
  IconSkipForward,
} from '../ground/icons/music.jsx';
import { formatTime } from '../ground/format.js';
import { useSubscription } from '../ground/useSubscription.js';
import { artUrl, artistsText, controlStates, lengthMs, positionMs } from './bar.js';
import { refusalText } from './commands.js';
import { t } from '../ground/i18n.js';

// The player bar for a player of this computer: title and artists, progress
// and seeking, volume, shuffle and the three buttons, each drawn disabled
// with the reason when the player does not allow it. The position runs on
// from the player's last reading while it plays (a redraw a second, no
// question to the bus). A refused command becomes a note.
export function PlayerSourceBar({ players }) {
  const active = useSubscription(players.source, (source) => source.active);
  const player = active.player;
  if (!player) return null;
  return <Bar key={player.id} player={player} players={players} />;
}

function Bar({ player, players }) {
  const [now, setNow] = useState(Date.now);
  const [seeking, setSeeking] = useState(null); // ms while the slider is dragged
  const [volume, setVolume] = useState(null); // percent while the slider is dragged
  const playing = player.status === 'Playing';
  useEffect(() => {
    setNow(Date.now());
    if (!playing) return undefined;
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [playing, player]);

  const can = controlStates(player);
  const length = lengthMs(player);
  const position = seeking ?? positionMs(player, now);
  const percent = volume ?? Math.round((player.volume ?? 0) * 100);
  const image = artUrl(player);
  const said = (answer) => {
    if (!answer.ok) players.note(refusalText(answer.error, player.identity));
  };
  const command = (action) => players.commands.command(player.id, action).then(said);

  return (
    <div class="player-spotify player-local">
      <div id="spotify-container">
        <div class="spotify-player">
          <div class="track-info">
            {image ? (
              <img class="album-art" alt="" src={image} />
            ) : (
              <span class="album-art album-art-none" aria-hidden="true">
                <IconFileMusic size="28px" />
              </span>
            )}
            <div class="track-text">
              <div class="track-name">{player.title || player.identity}</div>
              <div class="artist-name">{artistsText(player)}</div>
            </div>
            <div class="track-random">
              <Control
                state={can.shuffle}
                class="bnt--random--container"
                label={t('Aleatorio')}
                pressed={player.shuffle === true}
                onClick={() =>
                  players.commands.setShuffle(player.id, player.shuffle !== true).then(said)
                }
              >
                <IconShuffle class={player.shuffle ? 'bnt--random' : 'bnt--random--disbled'} />
              </Control>
            </div>
          </div>
          <div class="timeline-container">
            <span class="time-display">{formatTime(position)}</span>
            <input
              type="range"
              class="timeline-slider"
              aria-label={t('Posición')}
              aria-valuetext={formatTime(position)}
              title={can.seek.reason ?? undefined}
              disabled={!can.seek.allowed}
              min="0"
              max={length}
              value={position}
              onInput={(e) => setSeeking(Number(e.currentTarget.value))}
              onChange={(e) => {
                setSeeking(null);
                players.commands.seek(player.id, Number(e.currentTarget.value) * 1000).then(said);
              }}
            />
            <span class="time-display">{formatTime(length)}</span>
            <div class="volume-container">
              <input
                type="range"
                class="volume-slider"
                aria-label={t('Volumen')}
                title={can.volume.reason ?? undefined}
                disabled={!can.volume.allowed}
                min="0"
                max="100"
                value={percent}
                onInput={(e) => setVolume(Number(e.currentTarget.value))}
                onChange={(e) => {
                  setVolume(null);
                  players.userVolume();
                  players.commands
                    .setVolume(player.id, Number(e.currentTarget.value) / 100)
                    .then(said);
                }}
              />
              <span class="volume-label">{can.volume.allowed ? `${percent}%` : '—'}</span>
            </div>
          </div>
          <div class="player-controls">
            <Control
              state={can.previous}
              class="btn-spotify"
              label={t('Anterior')}
              onClick={() => command('previous')}
            >
              <IconSkipBack />
            </Control>
            <Control
              state={can.toggle}
              class="btn-spotify"
              label={playing ? t('Pausa') : t('Reproducir')}
              onClick={() => command(playing ? 'pause' : 'play')}
            >
              {playing ? <IconPause /> : <IconPlay />}
            </Control>
            <Control
              state={can.next}
              class="btn-spotify"
              label={t('Siguiente')}
              onClick={() => command('next')}
            >
              <IconSkipForward />
            </Control>
          </div>
        </div>
      </div>
    </div>
  );
}

// A button the player may not allow: then drawn disabled but still focusable,
// so the reason (its tooltip and accessible description) can be read.
function Control({ state, label, pressed, onClick, children, ...rest }) {
  return (
    <button
      type="button"
      class={`${rest.class}${state.allowed ? '' : ' control-refused'}`}
      aria-label={label}
      aria-pressed={pressed === undefined ? undefined : String(pressed)}
      aria-disabled={state.allowed ? undefined : 'true'}
      title={state.reason ?? undefined}
      onClick={state.allowed ? onClick : undefined}
    >
      {children}
    </button>
  );
}

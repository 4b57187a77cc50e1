// What the player bar shows of a player of this computer: plain functions on
// the player as the native side describes it (README, "The music players on
// the session bus").
import { t } from '../ground/i18n.js';

// The position in milliseconds at `now`: read at `positionAtMs`, running on
// from there while the player plays, never past the track's end.
export function positionMs(player, now) {
  const read = Math.max(0, (player.positionUs ?? 0) / 1000);
  const ran = player.status === 'Playing' ? Math.max(0, now - (player.positionAtMs ?? now)) : 0;
  const length = lengthMs(player);
  return length > 0 ? Math.min(read + ran, length) : read + ran;
}

export const lengthMs = (player) => Math.max(0, (player.lengthUs ?? 0) / 1000);

// Only art the page can load: its custom scheme cannot read file:// URLs.
export const artUrl = (player) => (player.artUrl?.startsWith('https://') ? player.artUrl : null);

export const artistsText = (player) => (player.artists ?? []).join(', ');

// Each control: whether the player allows it now and, when not, why
// (`reason`, the control's tooltip and accessible description).
export function controlStates(player) {
  const playing = player.status === 'Playing';
  const refuse = (allowed, reason) => ({ allowed, reason: allowed ? null : reason });
  if (!player.canControl) {
    const reason = t('Este reproductor no acepta órdenes de otros programas');
    const none = { allowed: false, reason };
    return { previous: none, toggle: none, next: none, seek: none, volume: none, shuffle: none };
  }
  return {
    previous: refuse(
      player.canGoPrevious,
      t('Este reproductor no permite volver a la pista anterior'),
    ),
    toggle: playing
      ? refuse(player.canPause, t('Este reproductor no permite pausar'))
      : refuse(player.canPlay, t('Este reproductor no permite reproducir ahora')),
    next: refuse(player.canGoNext, t('Este reproductor no permite saltar a la siguiente pista')),
    seek: refuse(
      player.canSeek && lengthMs(player) > 0,
      t('Este reproductor no permite moverse dentro de la pista'),
    ),
    volume: refuse(
      typeof player.volume === 'number',
      t('Este reproductor no permite cambiar su volumen'),
    ),
    shuffle: refuse(
      typeof player.shuffle === 'boolean',
      t('Este reproductor no ofrece el modo aleatorio'),
    ),
  };
}

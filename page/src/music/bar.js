// The player bar's values and the rules that change them. Plain functions on
// plain objects: the panel keeps one `bar` object and replaces it.

export const INITIAL_BAR = Object.freeze({
  paused: false,
  known: false, // a playback state is known, from the player or from the poll
  track: null,
  position: 0,
  duration: 0,
  volume: 50,
  shuffle: false,
  shuffleMode: 0, // 0 off, 1 shuffle, 2 the smart mode only Spotify itself sets
});

export const TICK_MS = 1000;

// How the bars write a time (ground/format.js).
export { formatTime } from '../ground/format.js';

// The shuffle button steps off → on → off; the smart mode (2) also goes off.
export function nextShuffleMode(mode) {
  return mode === 1 || mode === 2 ? 0 : mode + 1;
}

export function withShuffleMode(bar, mode) {
  return { ...bar, shuffleMode: mode, shuffle: mode !== 0 };
}

// The volume slider's value and the label's text. A volume that is not a
// number (a device that reports none) shows as 5.
export function volumeValue(volume) {
  return typeof volume === 'number' && !Number.isNaN(volume) ? volume : 5;
}
export function volumeLabel(volume) {
  return `${Math.round(volumeValue(volume))}%`;
}

// One progress tick: the position moves on by a second, never past the end.
export function advance(bar) {
  if (bar.paused || !bar.known) return bar;
  const position = Math.min(bar.position + TICK_MS, bar.duration);
  return position === bar.position ? bar : { ...bar, position };
}

export const showsBar = (token, bar) => Boolean(token) && bar.known && Boolean(bar.track);

// A state from the playback SDK's "player_state_changed".
export function applySdkState(bar, state) {
  if (state === null || state === undefined) return bar;
  const next = {
    ...bar,
    track: state.track_window?.current_track ?? null,
    paused: Boolean(state.paused),
    position: state.position ?? 0,
    duration: state.duration ?? 0,
    shuffle: Boolean(state.shuffle),
    shuffleMode: state.shuffle_mode ?? 0,
  };
  if (state.volume !== undefined && state.volume !== null) next.volume = state.volume * 100;
  return next;
}

// An answer of GET /v1/me/player with an `item`. Position, length and shuffle
// are read too: the page's own player cannot play in this web view, so the
// poll is the bar's only source for them. A `volume_percent` of null leaves
// the volume; a missing one makes it unknown (shown as 5).
export function applyPollState(bar, body) {
  if (!body || typeof body !== 'object' || !body.item) return bar;
  const next = { ...bar, track: body.item, paused: !body.is_playing, known: true };
  if (typeof body.progress_ms === 'number') next.position = body.progress_ms;
  if (typeof body.item.duration_ms === 'number') next.duration = body.item.duration_ms;
  if (next.position > next.duration) next.position = next.duration;
  if (body.device && typeof body.device === 'object' && body.device.volume_percent !== null) {
    next.volume = body.device.volume_percent;
  }
  if (typeof body.shuffle_state === 'boolean') {
    next.shuffleMode = body.smart_shuffle === true ? 2 : body.shuffle_state ? 1 : 0;
    next.shuffle = body.shuffle_state;
  }
  return next;
}

// The whole number a slider gives, or null when it is not one.
export function sliderNumber(text) {
  const value = Math.trunc(Number(text));
  return Number.isFinite(value) && String(text).trim() !== '' ? value : null;
}

// The routine's soundtrack: what the interval timer asks of the music, on
// Spotify or on a player of this computer. Plain functions on plain values;
// driver.js hands the actions to the source's adapter and feeds the refusals
// back.
//
// - With Spotify, Play starts the run's routine playlist on the active device,
//   or resumes it when it is already the account's playback; a routine
//   without a playlist asks nothing. With a player of this computer, Play
//   resumes whatever it has, for every routine (its Spotify playlist is kept
//   for when Spotify is the source again). Play after Pause resumes; Pause
//   pauses; Reset and the routine's end pause. Nothing else starts the music.
// - The music is turned down around the end of every entry, so the count-in
//   beeps and the finish tone are heard over it: from DIP_LEAD_MS before the
//   first of those sounds until RESTORE_AFTER_MS after the finish, then it
//   goes back to the volume it had. Only while the soundtrack plays on this
//   computer's device: a phone across the room does not mask the tones.
// - The volume to go back to is taken at the run's first dip and kept for the
//   whole run (a volume set with the slider replaces it): a dip never takes
//   an earlier dip's level for the music's own. A refused restore is sent
//   again on later ticks, waiting longer each time, and Pause, Reset and the
//   end restore whatever was left turned down. A player whose volume cannot
//   be set plays on undimmed, said once a run.
// - A player that quits mid-run leaves the run going without music, said once;
//   Play after a Pause resumes it if it is back.
//
// `step(state, input, player, dip)` answers { state, actions }. `player` is
// what the page knows of the account's playback:
//   { source, signedIn, volume, deviceId, onThisComputer, contextUri, playing }
// `source` is 'player' for a player of this computer (then `signedIn` means it
// is running, `deviceId` is its bus name), anything else for Spotify
// and `dip` the person's setting { percent, floor } (see settings.js).
//
// Inputs:
//   { type: 'play', fresh, playlist }  an accepted Play; `fresh` from a stopped
//                                      timer, `playlist` the routine's ({ id, name } or null)
//   { type: 'pause' } / { type: 'reset' }
//   { type: 'tick', now, leftMs, countIn, events, cueMs }  every timer tick: the
//                                      clock, the running entry's time left (null
//                                      between entries), the count-in switch, the
//                                      tick's events, the longest spoken cue said
//                                      after a finish (0 without the voice)
//   { type: 'failed', action, kind }   Spotify refused an action (kind: refusals.js)
//   { type: 'userVolume' }             the person set the volume meanwhile
// Actions:
//   { kind: 'start', playlist } | { kind: 'resume' } | { kind: 'pause' }
//   { kind: 'volume', percent, deviceId, reason: 'dip' | 'restore' }
//   { kind: 'signedOut' }              Play of a routine with music, nowhere to play it
//                                      (or the player gone mid-run)
//   { kind: 'cannotDip' }              a dip is due and the player's volume cannot be set

import { COUNT_IN_BEEPS } from '../routine/index.js';
import { playBody } from '../music/part.js';
import { refusalText } from '../music/part.js';
import { ALERT_PLAY_FAILED } from '../music/part.js';
import { t } from '../ground/i18n.js';

export const NOTE_SIGNED_OUT = t(
  'Esta rutina tiene música, pero no hay una sesión de Spotify abierta. Inicie sesión en Spotify ' +
    'desde el engranaje para oírla.',
);

// The volume change takes a moment to reach the device, so it is asked for a
// second before the first beep (on the timer's whole-second wake-up).
export const DIP_LEAD_MS = 1000;
// The longest finish tone (the run's end) lasts 0.9 s; the volume goes back
// on the first wake-up this long after the finish, the next whole second.
export const RESTORE_AFTER_MS = 800;
// A refused restore is sent again this long after the next tick, then after
// twice as long each time it is refused again, up to the longest wait.
export const RESTORE_RETRY_MS = 2000;
export const RESTORE_RETRY_MAX_MS = 30_000;

export const IDLE = Object.freeze({
  playlist: null, // the run's routine playlist
  music: 'off', // 'on': started or resumed here; 'paused': paused by Pause
  dip: null, // { level, deviceId, owedBefore } while turned down
  baseline: null, // the volume the music goes back to, kept for the run
  owed: null, // { deviceId, retryAt } a refused restore, to be sent again
  retryMs: null, // the wait before the next retry of a refused restore
  dipsOff: false, // a dip was refused: no more in this run
  lastFinishAt: -Infinity, // clock time of the last finish
});

export const playlistUri = (id) => `spotify:playlist:${id}`;

// The run's music on a player of this computer for a routine without a
// Spotify playlist: whatever the player has.
export const PLAYER_MUSIC = Object.freeze({ id: null, name: null });

const onPlayer = (player) => player.source === 'player';

// The dipped volume: `percent` of the volume, never below `floor`; null when
// the volume is unknown or already at or below that (nothing to turn down).
export function dipLevel(volume, { percent, floor }) {
  if (typeof volume !== 'number' || !Number.isFinite(volume)) return null;
  const level = Math.max(Math.round((volume * percent) / 100), floor);
  return level < Math.round(volume) ? level : null;
}

// How long before an entry finishes the music goes down.
const dipLeadMs = (countIn) => DIP_LEAD_MS + (countIn ? COUNT_IN_BEEPS * 1000 : 0);

// Starts the soundtrack from `from`: the run's state on a later Play, or the
// last run's for a fresh one, which only hands on a restore still owed.
function begin(from, playlist, player, fresh) {
  let base = from;
  if (fresh) {
    const { baseline, owed, retryMs } = from;
    base = owed ? { ...IDLE, baseline, owed: { ...owed, retryAt: null }, retryMs } : IDLE;
  }
  const state = { ...base, playlist, music: 'on' };
  if (onPlayer(player) || player.contextUri === playlistUri(playlist.id))
    return { state, actions: player.playing ? [] : [{ kind: 'resume' }] };
  return { state, actions: [{ kind: 'start', playlist }] };
}

// Pause first, then the volume back: the restore is not heard. A restore
// refused earlier is sent too, whatever happened in between.
function stop(state, next) {
  const actions = [];
  if (state.music === 'on') actions.push({ kind: 'pause' });
  const down = state.dip ?? state.owed;
  if (down) actions.push(restore(state.baseline, down.deviceId));
  return { state: { ...next, dip: null, owed: null }, actions };
}

// The state after a run: only what a late refusal of its last restore needs.
const ended = (state) => ({ ...IDLE, baseline: state.baseline, retryMs: state.retryMs });

const restore = (percent, deviceId) => ({ kind: 'volume', percent, deviceId, reason: 'restore' });

function play(state, input, player) {
  if (input.fresh) {
    const playlist = input.playlist ?? (onPlayer(player) ? PLAYER_MUSIC : null);
    if (!playlist) return { state: IDLE, actions: [] };
    if (!player.signedIn) return { state: { ...IDLE, playlist }, actions: [{ kind: 'signedOut' }] };
    return begin(state, playlist, player, true);
  }
  if (!state.playlist || !player.signedIn) return { state, actions: [] };
  if (state.music === 'paused')
    return { state: { ...state, music: 'on' }, actions: [{ kind: 'resume' }] };
  if (state.music === 'off') return begin(state, state.playlist, player, false);
  return { state, actions: [] };
}

// A refused restore goes out again RESTORE_RETRY_MS (then longer) after the
// tick that first sees it, while no dip is wanted.
function retry(state, now) {
  const { owed } = state;
  if (owed.retryAt === null)
    return {
      state: { ...state, owed: { ...owed, retryAt: now + (state.retryMs ?? RESTORE_RETRY_MS) } },
      actions: [],
    };
  if (now < owed.retryAt) return { state, actions: [] };
  return { state: { ...state, owed: null }, actions: [restore(state.baseline, owed.deviceId)] };
}

function tick(state, input, player, dip) {
  let next = state;
  for (const event of input.events) {
    if (event.type === 'entry') next = { ...next, lastFinishAt: input.now };
    else if (event.type === 'routine') return stop(next, ended(next));
  }
  if (next.music !== 'on') return { state: next, actions: [] };
  const wanted =
    player.onThisComputer &&
    !next.dipsOff &&
    ((input.leftMs !== null && input.leftMs <= dipLeadMs(input.countIn)) ||
      input.now - next.lastFinishAt < RESTORE_AFTER_MS + (input.cueMs ?? 0));
  const from = next.baseline ?? player.volume;
  if (wanted && !next.dip && onPlayer(player) && typeof from !== 'number')
    return { state: { ...next, dipsOff: true }, actions: [{ kind: 'cannotDip' }] };
  const level = wanted && !next.dip ? dipLevel(from, dip) : null;
  if (level !== null) {
    const down = { level, deviceId: player.deviceId, owedBefore: next.owed };
    return {
      state: { ...next, dip: down, baseline: Math.round(from), owed: null, retryMs: null },
      actions: [{ kind: 'volume', percent: level, deviceId: player.deviceId, reason: 'dip' }],
    };
  }
  if (!wanted && next.dip)
    return {
      state: { ...next, dip: null },
      actions: [restore(next.baseline, next.dip.deviceId)],
    };
  if (!next.dip && next.owed) return retry(next, input.now);
  return { state: next, actions: [] };
}

function failed(state, { action, kind }) {
  if (action.kind === 'start' || action.kind === 'resume') {
    // With no active device the device picker opens and runs the request on
    // the device chosen there, so the music may still start.
    return kind === 'noDevice' ? state : { ...state, music: 'off' };
  }
  if (action.kind === 'volume' && action.reason === 'dip') {
    // The volume never went down, unless an earlier restore was refused.
    const owed = state.dip ? state.dip.owedBefore : state.owed;
    return { ...state, dip: null, owed, dipsOff: true };
  }
  if (action.kind === 'volume' && action.reason === 'restore') {
    // A new dip's own restore follows anyway; a volume set with the slider
    // since (no baseline, or another one) is the person's and is kept.
    if (state.dip || state.baseline !== action.percent) return state;
    const retryMs =
      state.retryMs === null ? RESTORE_RETRY_MS : Math.min(2 * state.retryMs, RESTORE_RETRY_MAX_MS);
    return { ...state, owed: { deviceId: action.deviceId, retryAt: null }, retryMs };
  }
  return state;
}

export function step(state, input, player, dip) {
  if (!player.signedIn && input.type !== 'play') {
    if (input.type === 'reset' || input.events?.some((e) => e.type === 'routine'))
      return { state: IDLE, actions: [] };
    if (onPlayer(player) && state.music === 'on')
      return { state: { ...state, music: 'off', dip: null }, actions: [{ kind: 'signedOut' }] };
    return { state: { ...state, dip: null }, actions: [] };
  }
  switch (input.type) {
    case 'play':
      return play(state, input, player);
    case 'pause':
      return stop(state, {
        ...state,
        dip: null,
        music: state.music === 'on' ? 'paused' : state.music,
      });
    case 'reset':
      return stop(state, ended(state));
    case 'tick':
      return tick(state, input, player, dip);
    case 'failed':
      return { state: failed(state, input), actions: [] };
    case 'userVolume':
      return { state: { ...state, dip: null, owed: null, baseline: null }, actions: [] };
    default:
      return { state, actions: [] };
  }
}

// The Web API request of an action.
export function requestFor(action) {
  switch (action.kind) {
    case 'start':
      return {
        method: 'PUT',
        path: '/v1/me/player/play',
        body: playBody(action.playlist.id, null),
      };
    case 'resume':
      return { method: 'PUT', path: '/v1/me/player/play' };
    case 'pause':
      return { method: 'PUT', path: '/v1/me/player/pause' };
    case 'volume': {
      const query = { volume_percent: action.percent };
      if (action.deviceId) query.device_id = action.deviceId;
      return { method: 'PUT', path: '/v1/me/player/volume', query };
    }
    default:
      return null;
  }
}

// What the person reads when Spotify refuses an action: the player bar's
// texts, or nothing when there is nothing to do about it (with no active
// device the device picker opens for a start; a pause or a resume refused as
// a plain 403 found the music already paused or playing).
export function noteFor(action, answer) {
  const { kind } = answer;
  if (kind === 'noDevice') return null;
  if ((action.kind === 'pause' || action.kind === 'resume') && kind === 'forbidden') return null;
  if (action.kind === 'start' && kind === 'badRequest') return ALERT_PLAY_FAILED;
  return refusalText(kind, answer.body);
}

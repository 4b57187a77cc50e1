// The routine as the desktop's media controls see it (a headset's button, the
// media keys, the lock screen), and what their requests do. The native side
// publishes the player (an MPRIS 2 player on the session bus) from the state
// given here and hands each request back as an action name.
//
//   running  -> "Playing"   paused -> "Paused"   idle, finished -> "Stopped"
//
// The track is the running entry (the first one before a run): its name as
// the title, the saved routine's name (or "Sin nombre") as the album, its
// length as it now stands (+30 s counts) and the time into it. Each entry run
// is a new track number, so a restarted entry is a new track too.

import { durationMs } from '../routine/index.js';
import { t } from '../ground/i18n.js';

// Shown by the desktop, so in the language shown (the status words are MPRIS's own).
export const NO_ROUTINE_NAME = t('Sin nombre');

const STATUS = { running: 'Playing', paused: 'Paused' };

// The desktop's request `action` as the timer's press: 'first' (Play or
// Pause), 'reset', 'next', 'previous', or null when the window's buttons
// would not take it now.
export function actionFor(action, model, entries) {
  const count = entries.length;
  const running = model.phase === 'running';
  switch (action) {
    case 'playpause':
      return model.firstButtonEnabled(count) ? 'first' : null;
    case 'play':
      return model.firstButtonEnabled(count) && !running ? 'first' : null;
    case 'pause':
      return running ? 'first' : null;
    case 'stop':
      return model.phase !== 'idle' && model.buttonsEnabled(count) ? 'reset' : null;
    case 'next':
      return model.canMove(entries) ? 'next' : null;
    case 'previous':
      return model.canMove(entries) ? 'previous' : null;
    default:
      return null;
  }
}

// Follows the timer and answers the state to give the player, or null when
// nothing changed since the last one given.
export function createMediaFeed() {
  let track = 0;
  let runKey = null;
  let last = null;

  return {
    state(model, entries, routineName) {
      const current = model.current(entries);
      let entry = null;
      let lengthMs = 0;
      let intoMs = 0;
      if (current) {
        entry = entries[current.index];
        ({ lengthMs, intoMs } = current);
        const key = `${model.cyclesLeft}/${current.index}/${model.startMs}`;
        if (key !== runKey) {
          runKey = key;
          track += 1;
        }
      } else {
        runKey = null;
        if (model.phase === 'idle' && entries.length > 0) {
          entry = entries[0];
          lengthMs = durationMs(entry);
        }
      }
      // What the controls can do, as media clients read it: Play and Pause
      // belong to the track, not to whether it is playing now (a client asks
      // CanPlay before it shows or controls a player at all), so both hold
      // while an entry is current and the first button takes presses. Next
      // and Previous act only within a run.
      const controllable = entry !== null && model.firstButtonEnabled(entries.length);
      const state = {
        status: STATUS[model.phase] ?? 'Stopped',
        title: entry ? String(entry.name).trim() : '',
        album: entry ? (routineName ?? NO_ROUTINE_NAME) : '',
        lengthUs: Math.round(lengthMs * 1000),
        positionUs: Math.round(intoMs * 1000),
        track,
        canGoNext: model.canMove(entries),
        canGoPrevious: model.canMove(entries),
        canPlay: controllable,
        canPause: controllable,
      };
      const text = JSON.stringify(state);
      if (text === last) return null;
      last = text;
      return state;
    },
  };
}

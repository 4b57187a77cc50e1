// Keeps the routines in the routines file. The whole state is sent on every
// change: board changes made in one turn of the page (or within `delayMs`)
// make one save, and so do routine changes made in one turn. Saves go out in
// order; the native side writes a burst of them once, off the window's thread,
// and writes what waits at once when the window closes, so a change made
// right before closing is kept.
//
// A file that cannot be read is never written over: it is set aside (or, when
// that fails, left alone for the whole run) and the person is told. A save
// that fails is told too, in a note.

import { parseRoutines, routinesDamage, serializeRoutines } from '../routine/part.js';
import {
  TITLE_NOT_SAVED,
  isNotUtf8,
  setAsideDamaged,
  tellUnreadable,
} from '../ground/keptFiles.js';
import { t } from '../ground/i18n.js';

export const ROUTINES_FILE = 'routines.json';

export function createRoutineStore({
  invoke,
  tell = () => {},
  delayMs = 0,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (id) => clearTimeout(id),
}) {
  let state = { board: null, routines: [] };
  let loaded = false;
  let writable = false; // the file was read (or set aside): it may be written
  let timer = null; // a board change waiting for its save
  let soon = null; // routine changes of this turn, saved at its end
  let last = Promise.resolve(); // the last save sent

  function send() {
    if (timer !== null) {
      clearTimer(timer);
      timer = null;
    }
    const text = serializeRoutines(state);
    last = invoke('save_routines', { text }).then(
      () => undefined,
      (error) => {
        console.error('The routines could not be saved:', error);
        tell(t('No se pudieron guardar las rutinas: {error}', { error: String(error) }), {
          title: TITLE_NOT_SAVED,
        });
      },
    );
    return last;
  }

  async function setAside() {
    writable = await setAsideDamaged({
      invoke,
      tell,
      file: ROUTINES_FILE,
      startsWith: t('un tablero vacío y sin rutinas'),
    });
  }

  return {
    get state() {
      return state;
    },

    // Reads the file once; until then nothing is written, so a board that is
    // still empty at start cannot replace the kept one.
    async load() {
      let stored = null;
      try {
        stored = await invoke('read_routines');
      } catch (error) {
        console.error('The routines could not be read:', error);
        if (isNotUtf8(error)) await setAside();
        else tellUnreadable(tell, ROUTINES_FILE, error);
        loaded = true;
        return state;
      }
      const damage = routinesDamage(stored);
      if (damage) {
        console.error('The routines file cannot be read:', damage);
        await setAside();
      } else {
        state = parseRoutines(stored);
        writable = true;
      }
      loaded = true;
      return state;
    },

    setBoard(board) {
      if (!loaded) return;
      state = { ...state, board };
      if (!writable) return;
      if (timer !== null) clearTimer(timer);
      timer = setTimer(() => {
        timer = null;
        send();
      }, delayMs);
    },

    setRoutines(routines) {
      state = { ...state, routines };
      if (!loaded || !writable) return Promise.resolve();
      if (!soon) {
        soon = Promise.resolve().then(() => {
          soon = null;
          return send();
        });
      }
      return soon;
    },

    // Sends a pending board change now (the window is closing).
    flush() {
      if (soon) return soon;
      if (timer === null) return last;
      return send();
    },
  };
}

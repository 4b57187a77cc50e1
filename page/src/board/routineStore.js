// Keeps the routines in the routines file. The whole state is written on every
// change, one write at a time and always the latest state: changes that come
// while a write is under way are merged into the next one, and board changes
// made in one turn of the page (or within `delayMs`) make one write. Writing
// at once means a window closed right after a change still keeps it.

import { parseRoutines, serializeRoutines } from './routines.js';

export function createRoutineStore({
  invoke,
  delayMs = 0,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (id) => clearTimeout(id),
}) {
  let state = { board: null, routines: [] };
  let loaded = false;
  let timer = null;
  let writing = null; // the write under way
  let again = false; // another write is wanted after it

  function write() {
    if (writing) {
      again = true;
      return writing;
    }
    const text = serializeRoutines(state);
    writing = invoke('save_routines', { text })
      .catch((error) => console.error('The routines could not be saved:', error))
      .finally(() => {
        writing = null;
        if (again) {
          again = false;
          write();
        }
      });
    return writing;
  }

  return {
    get state() {
      return state;
    },

    // Reads the file once; until then nothing is written, so a board that is
    // still empty at start cannot replace the kept one.
    async load() {
      try {
        state = parseRoutines(await invoke('read_routines'));
      } catch (error) {
        console.error('The routines could not be read:', error);
      }
      loaded = true;
      return state;
    },

    setBoard(board) {
      if (!loaded) return;
      state = { ...state, board };
      if (timer !== null) clearTimer(timer);
      timer = setTimer(() => {
        timer = null;
        write();
      }, delayMs);
    },

    setRoutines(routines) {
      state = { ...state, routines };
      if (!loaded) return Promise.resolve();
      return write();
    },

    // Writes a pending board change now (the window is closing).
    flush() {
      if (timer === null) return Promise.resolve();
      clearTimer(timer);
      timer = null;
      return write();
    },
  };
}

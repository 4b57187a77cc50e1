import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../ground/bridge.js';
import { newEntry } from './model.js';
import {
  ALERT_LOAD_WHILE_RUNNING,
  deleteRoutine,
  routineFor,
  saveRoutine,
  setRoutinePlaylist,
  snapshot,
} from '../routine/part.js';
import { createRoutineStore } from './routineStore.js';
import { freeName } from './routineFile.js';

// The board kept across restarts, and the named routines ("Rutinas").
// `timer` is the page's interval timer hook (cycle count and count-in switch);
// `running` is the timer-running flag, while which the board cannot change;
// `tell(text, { title })` shows a note (a damaged file, a failed save);
// `onRead()` is called once the kept board is read and applied.
export function useKeptRoutines({ entries, setEntries, timer, running, tell, onRead }) {
  const [store] = useState(() => createRoutineStore({ invoke, tell }));
  const [routines, setRoutines] = useState([]);
  const [loaded, setLoaded] = useState(false);
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  // The board as it was when this came (after the page's first drawing): a
  // board the person has changed since, even emptied, is theirs to keep.
  const [firstEntries] = useState(entries);

  function apply(board) {
    setEntries(
      board.entries.map((e) => ({ ...newEntry(e.name), minutes: e.minutes, seconds: e.seconds })),
    );
    timer.handleCycleInput(board.cycles === null ? '' : String(board.cycles));
    timer.handleCountIn(board.countIn);
  }

  useEffect(() => {
    store.load().then((state) => {
      setRoutines(state.routines);
      // A board changed before the answer wins over the kept board.
      const untouched = entriesRef.current === firstEntries && firstEntries.length === 0;
      if (state.board && untouched) apply(state.board);
      setLoaded(true);
      onRead?.();
      // What the end-to-end tests wait for before they change the board.
      document.documentElement.dataset.keptBoard = 'read';
    });
    const flush = () => store.flush();
    window.addEventListener('pagehide', flush);
    return () => window.removeEventListener('pagehide', flush);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the kept board is loaded once, on mount
  }, []);

  const { cycleCount, countIn } = timer.timer;
  useEffect(() => {
    if (loaded) store.setBoard(snapshot(entries, cycleCount, countIn));
  }, [store, loaded, entries, cycleCount, countIn]);

  function update(next) {
    setRoutines(next);
    store.setRoutines(next);
  }

  return {
    routines,
    // Each answers an alert text when refused, or null.
    save(name) {
      const result = saveRoutine(routines, name, snapshot(entries, cycleCount, countIn));
      if (result.alert) return result.alert;
      update(result.routines);
      return null;
    },
    load(name) {
      if (running) return ALERT_LOAD_WHILE_RUNNING;
      const routine = routines.find((r) => r.name === name);
      if (routine) apply(routine);
      return null;
    },
    // Adds `routine` (an imported one) at the end, under its name or, when a
    // saved routine has it, the first "name (2)"… free; answers the name.
    add(routine) {
      const name = freeName(routines, routine.name);
      update([...routines, { ...routine, name }]);
      return name;
    },
    remove(name) {
      update(deleteRoutine(routines, name));
      return null;
    },
    // `playlist` is { id, name }, or null for none.
    setPlaylist(name, playlist) {
      update(setRoutinePlaylist(routines, name, playlist));
    },
    // The saved routine the board is now (last loaded or saved, unchanged
    // since), or null.
    current() {
      return routineFor(routines, snapshot(entriesRef.current, timer.timer.cycleCount, countIn));
    },
  };
}

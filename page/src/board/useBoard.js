import { clearEntries, dropName, moveEntry, removeEntry, setField } from './model.js';
import { LIVE_TEXT } from './liveTexts.js';

// The board's operations for its views: `entries` and `setEntries` are the
// page root's state, `running` whether a run holds the board, `tell` says a
// refusal, `say` speaks in the live region. Removing and moving an entry
// answer whether the board changed.
export function useBoard({ entries, setEntries, running, tell, say }) {
  // A name dropped on the board: from the catalogue, or an entry moved.
  function drop(name, fromCatalogue) {
    setEntries((now) => dropName(now, { name, fromCatalogue, running }));
  }

  // Enter or Space on a catalogue item: the same as dropping it on the board.
  function add(name) {
    const next = dropName(entries, { name, fromCatalogue: true, running });
    if (next === entries) {
      if (running) say(LIVE_TEXT.addRefused);
      return;
    }
    setEntries(next);
    say(LIVE_TEXT.added(name.trim()));
  }

  function remove(id) {
    const result = removeEntry(entries, id, running);
    if (result.alert) {
      tell(result.alert);
      return false;
    }
    const gone = entries.find((e) => e.id === id);
    setEntries(result.entries);
    if (gone) say(LIVE_TEXT.removed(gone.name.trim()));
    return true;
  }

  function move(id, delta) {
    const result = moveEntry(entries, id, delta, running);
    if (result.alert) {
      tell(result.alert);
      return false;
    }
    if (result.entries === entries) return false;
    setEntries(result.entries);
    const at = result.entries.findIndex((e) => e.id === id);
    say(LIVE_TEXT.moved(result.entries[at].name.trim(), at + 1, result.entries.length));
    return true;
  }

  function clearAll() {
    const result = clearEntries(entries, running);
    if (result.alert) tell(result.alert);
    else setEntries(result.entries);
  }

  function fieldInput(id, field, text) {
    setEntries((now) => setField(now, id, field, text));
  }

  return { drop, add, remove, move, clearAll, fieldInput };
}

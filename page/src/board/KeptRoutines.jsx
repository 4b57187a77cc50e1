import { useKeptRoutines } from './useKeptRoutines.js';
import { useRoutineFiles } from './useRoutineFiles.js';
import { RoutinesDialog } from './RoutinesDialog.jsx';
import { templateBoard } from './templates.js';
import { useEffect } from 'preact/hooks';

// What the page's root runs once it has drawn (it comes as a chunk of its
// own, ground/later.js): the kept routines and the board kept between starts
// (useKeptRoutines.js) and the "Rutinas" dialog while `open`; it tells
// `onRoutineName(name)` the name of the routine the board is (null for none)
// whenever that changes. Draws nothing else. `keptRef.current` is set to the
// kept routines on every drawing, for the page root's reactions to a run.
//
// `board` is the page root's: { entries, setEntries, timer, running,
// catalogueNames, addItem(name) }; `music` and `soundtrack` are the music
// panel and the soundtrack, null until they have come (the dialog waits for
// them). `onBoardRead()` is called once the kept board is on the board.
// `requests` brings the routine files opened with Corvane or dropped on the
// window (openRequests.js); `onShow()` opens "Rutinas" to show one.
export function KeptRoutines({
  board,
  keptRef,
  open,
  onClose,
  music,
  soundtrack,
  tell,
  tellKept,
  onRoutineName,
  onBoardRead,
  requests,
  onShow,
}) {
  const { entries, setEntries, timer, running } = board;
  const kept = useKeptRoutines({
    entries,
    setEntries,
    timer,
    running,
    tell: tellKept,
    onRead: onBoardRead,
  });
  // An imported routine's items the catalogue lacks go to the list file's
  // queue, as a template's do.
  const files = useRoutineFiles({
    kept: {
      add(routine) {
        const have = new Set(board.catalogueNames);
        for (const { name } of routine.entries) {
          if (have.has(name)) continue;
          have.add(name);
          board.addItem(name);
        }
        return kept.add(routine);
      },
    },
    requests,
    onShow,
    tell: tellKept,
  });
  keptRef.current = kept;
  const routineName = kept.current()?.name ?? null;
  useEffect(() => onRoutineName(routineName), [onRoutineName, routineName]);
  // The empty board offers the templates too (EmptyBoard.jsx).
  kept.applyTemplate = handleTemplate;

  // A template from "Rutinas" replaces the board as loading a saved routine
  // does; the catalogue gets the items it lacks through the list file's queue.
  function handleTemplate(template) {
    const result = templateBoard(template, { running, names: board.catalogueNames });
    if (result.alert) return result.alert;
    for (const name of result.missing) board.addItem(name);
    setEntries(result.entries);
    timer.handleCycleInput(String(result.cycles));
    timer.handleCountIn(result.countIn);
    return null;
  }

  return (
    <>
      {open && music && soundtrack && (
        <RoutinesDialog
          open={open}
          onClose={onClose}
          kept={kept}
          files={files}
          music={music}
          soundtrack={soundtrack}
          tell={tell}
          onTemplate={handleTemplate}
        />
      )}
    </>
  );
}

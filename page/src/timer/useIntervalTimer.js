import { useEffect, useRef, useState } from 'preact/hooks';
import { createRoutineTimer } from './routineTimer.js';
import { shortcutFor } from './shortcuts.js';
import { useSubscription } from '../shell/useSubscription.js';

// The desktop's word that the machine is about to sleep ({ sleeping: true })
// or has woken ({ sleeping: false }), dispatched on the window.
export const SLEEP_EVENT = 'corvane:sleep';

// The page's one interval timer (routineTimer.js), bound to the board's
// current entries and to the page: the calling view redraws on every change
// the timer announces, Space and R press its buttons, and the window's
// visibility and the desktop's sleep signal reach it. `reactions` are the
// timer's reactions (onRunStart, onRunReset, onPress, onTick, onRunning,
// tell, onSleepNote; see routineTimer.js), the latest given always used.
//
// `sound` and `voice` (the spoken coach), when given, are the timer's sound
// output and coach (routineTimer.js).
//
// Answers the timer's `model` (as `timer`) and `display`, whether a run holds
// the board (`running`), whether an entry can be skipped or extended
// (`canMove`), the handlers of the controls, and the owner itself (`owner`).
export function useIntervalTimer(entries, reactions = {}, { sound, voice } = {}) {
  const latest = useRef(null);
  latest.current = { entries, reactions };
  const [owner] = useState(() =>
    createRoutineTimer({
      getEntries: () => latest.current.entries,
      reactions: () => latest.current.reactions,
      ...(sound ? { sound } : {}),
      voice,
    }),
  );
  useSubscription(owner);

  useEffect(() => {
    const handleVisibility = () => owner.shown();
    const handleSleep = (event) => owner.sleepSignal(event?.detail?.sleeping);
    // Space, R, N and +, as the buttons' tooltips say; only what the buttons allow.
    const handleKey = (event) => {
      const dialogOpen = !!document.querySelector('[role="dialog"]');
      const action = shortcutFor(event, { dialogOpen });
      if (action === null) return;
      event.preventDefault();
      owner.shortcut(action);
    };
    document.addEventListener('visibilitychange', handleVisibility);
    window.addEventListener(SLEEP_EVENT, handleSleep);
    document.addEventListener('keydown', handleKey);
    return () => {
      document.removeEventListener('visibilitychange', handleVisibility);
      window.removeEventListener(SLEEP_EVENT, handleSleep);
      document.removeEventListener('keydown', handleKey);
      owner.dispose();
    };
  }, [owner]);

  // The audio output is made and warmed once the board first holds something to
  // play, off any click's path (making it keeps the page busy for about half a
  // second): a window left open with an empty board opens no sound output at all.
  const playable = entries.length > 0;
  useEffect(() => {
    if (!playable) return undefined;
    const prepare = setTimeout(() => owner.prepareSound(), 300);
    return () => clearTimeout(prepare);
  }, [owner, playable]);

  // Typing in the board's fields can move what is due next.
  useEffect(() => owner.boardChanged(), [owner, entries]);

  return {
    timer: owner.model,
    display: owner.display,
    running: owner.running,
    // Whether "Siguiente" and "+30 s" can act: an entry is running or paused.
    canMove: owner.model.canMove(entries),
    handleFirst: () => owner.pressFirst(),
    handleReset: () => owner.pressReset(),
    handleNext: () => owner.pressNext(),
    handleExtend: () => owner.pressExtend(),
    handleCycleInput: (text) => owner.setCycleText(text),
    handleCountIn: (on) => owner.setCountIn(on),
    owner,
  };
}

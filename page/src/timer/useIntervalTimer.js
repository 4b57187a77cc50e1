import { useEffect, useRef, useState } from 'preact/hooks';
import { createIdleModel } from './idleModel.js';
import { createFeed } from './feed.js';
import { shortcutFor } from './shortcuts.js';
import { useSubscription } from '../ground/useSubscription.js';
import { createAnnouncer } from '../ground/announcer.js';
import { standIn } from '../ground/later.js';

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
// The timer's engine (routineTimer.js and what it drives: the ticker, the
// sounds) is a later part of the page (`engine`, ground/later.js, a module
// answering createRoutineTimer): the controls and the board draw from an
// idle model (idleModel.js) before it has come. Until then a press (a click,
// a shortcut) is kept and run, in order, as soon as it has, and the cycle
// field and the count-in switch change the idle model at once, which the
// engine's model then starts from; `engine` is imported at once when a press
// comes first. `sound()` answers the timer's
// sound output and `voice` is the spoken coach, when given (routineTimer.js).
//
// Answers the timer's `model` (as `timer`) and `display`, whether a run holds
// the board (`running`), whether an entry can be skipped or extended
// (`canMove`), the handlers of the controls, and the owner itself (`owner`).
export function useIntervalTimer(entries, reactions = {}, { engine, sound, voice } = {}) {
  const latest = useRef(null);
  latest.current = { entries, reactions };
  const [owner] = useState(() => createTimerStandIn(latest, { engine, sound, voice }));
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

// The routine timer (routineTimer.js) until its engine has come, then the
// engine itself, with the same display and listeners.
export function createTimerStandIn(latest, { engine, sound, voice }) {
  const idle = createIdleModel();
  const display = createFeed(idle.display);
  const announcer = createAnnouncer();
  const owner = standIn(
    engine,
    (module) => {
      const real = module.createRoutineTimer({
        getEntries: () => latest.current.entries,
        reactions: () => latest.current.reactions,
        ...(sound?.() ? { sound: sound() } : {}),
        voice,
        display,
        announcer,
      });
      real.model.cycleCount = idle.cycleCount;
      real.model.countIn = idle.countIn;
      // What is due, the title and the coach's phrases follow the board as it is.
      real.boardChanged();
      return real;
    },
    {
      queued: [
        'pressFirst',
        'pressReset',
        'pressNext',
        'pressExtend',
        'pressPrevious',
        'shortcut',
        'prepareSound',
        'sleepSignal',
      ],
      early: {
        subscribe: announcer.subscribe,
        setCycleText(text) {
          idle.setCycleText(text);
          announcer.announce();
        },
        setCountIn(on) {
          idle.countIn = on;
          announcer.announce();
        },
        // Nothing runs yet: the engine catches up with the board as it comes.
        boardChanged() {},
        shown() {},
        dispose() {},
      },
    },
  );
  owner.display = display;
  Object.defineProperty(owner, 'model', { get: () => owner.real?.model ?? idle });
  Object.defineProperty(owner, 'running', { get: () => owner.model.phase !== 'idle' });
  return owner;
}

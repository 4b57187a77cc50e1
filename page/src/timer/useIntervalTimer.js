import { useEffect, useReducer, useRef } from 'preact/hooks';
import { IntervalTimer } from './model.js';
import { createRunner } from './runner.js';
import { createTicker } from './ticker.js';
import { createSound, WARM_LEAD_MS } from './sound.js';
import { createTimerLog } from './debug.js';
import { createFeed } from './feed.js';
import { sleepNoteText, titleFor } from './title.js';
import { shortcutFor } from './shortcuts.js';
import { createNotifier } from './notify.js';
import { invoke } from '../bridge.js';

// Work that must not sit on a click's path: the page's next turn.
const later = (fn) => setTimeout(fn, 0);

// The desktop's word that the machine is about to sleep ({ sleeping: true })
// or has woken ({ sleeping: false }), dispatched on the window.
export const SLEEP_EVENT = 'corvane:sleep';

// The page's one interval timer, bound to the current board entries.
//
// A click changes the timer and redraws at once; sound is arranged on the next
// turn. A tick that changes nothing visible but the time moves only the time
// display (its own small component); finishes, beeps and cycle ends play their
// sound and redraw the controls and the board. The window title follows the
// running entry; while the window is hidden each finish is also announced by
// a desktop notification; while the routine runs the screen is kept awake.
// `onRunStart()` runs when Play starts a new run; `onRunReset(cycleMs)` when an
// accepted Reset stops one, with the time it had run into its cycle.
// `onPress(action, fresh)` runs after every accepted press ('play', with
// `fresh` true from a stopped timer, 'pause' or 'reset'); `onTick(events,
// timer, entries)` after every tick, also one with no events, once the tick's
// own work is done. `onRunning(flag)` runs when a run begins (Play from a
// stopped timer) or stops being one (Reset, the end). `tell(text)` tells the
// person why a press was refused (the window's notes: an alert only while no
// routine runs).
//
// A machine that sleeps mid-run pauses the routine where the sleep began, as
// Pause would (`onPress('pause', false)` included), so the stopwatch and the
// training log count no sleeping time; `onSleepNote(text)` then runs once the
// machine is awake, with what the window should say.
export function useIntervalTimer(
  entries,
  setRunning,
  {
    onEvents = () => {},
    onRunStart,
    onRunReset,
    onPress,
    onTick,
    onRunning,
    tell,
    onSleepNote,
  } = {},
) {
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  const [, redraw] = useReducer((n) => n + 1, 0);
  const holder = useRef(null);

  if (holder.current === null) {
    const timer = new IntervalTimer();
    const sound = createSound();
    const display = createFeed(timer.display);
    let log = null;
    let title = null;
    const onEventsRef = { current: onEvents };
    const hooks = { current: {} };
    const notifier = createNotifier();
    let awake = false;
    let inRun = false;
    let heldSleepNote = null; // said when the desktop says the machine woke

    const followRun = () => {
      const now = timer.phase === 'running' || timer.phase === 'paused';
      if (now === inRun) return;
      inRun = now;
      hooks.current.onRunning?.(now);
    };

    // The native side holds the screen awake exactly while the routine runs:
    // not paused, not idle after Reset, not finished.
    const keepAwake = () => {
      const wanted = timer.phase === 'running';
      if (wanted === awake) return;
      awake = wanted;
      invoke('keep_screen_awake', { awake: wanted }).catch((error) =>
        console.error('Screen awake:', error),
      );
    };

    const showTitle = () => {
      const text = titleFor(timer.current(entriesRef.current), entriesRef.current);
      if (text !== title) {
        title = text;
        document.title = text;
      }
    };

    // The output runs while a tone is near; see sound.js.
    const arrangeSound = () => {
      const due = timer.phase === 'running' ? timer.nextDueIn(entriesRef.current) : null;
      if (due !== null && due <= WARM_LEAD_MS) sound.hold();
      else sound.release();
    };

    const handleTick = (events) => {
      for (const event of events) {
        let audio;
        if (event.type === 'entry') audio = sound.play(event.tone);
        else if (event.type === 'beep') audio = sound.play('beep');
        log.record({ ...event, audio, cyclesLeft: timer.cyclesLeft });
      }
      arrangeSound();
      if (!document.hidden) display.set(timer.display);
      showTitle();
      notifier.handle(events, entriesRef.current, timer.cyclesLeft);
      keepAwake();
      followRun();
      if (events.some((e) => e.type !== 'beep')) {
        redraw();
        onEventsRef.current(events, timer, entriesRef.current);
      }
      hooks.current.onTick?.(events, timer, entriesRef.current);
    };

    const runner = createRunner({
      timer,
      makeTicker: (onTick, onSleep) => {
        const ticker = createTicker(onTick, { onSleep });
        log = createTimerLog(() => ticker.kind);
        return ticker;
      },
      getEntries: () => entriesRef.current,
      onTick: handleTick,
      onChange: () => {
        display.set(timer.display);
        showTitle();
        followRun();
        redraw();
        later(() => {
          arrangeSound();
          keepAwake();
        });
      },
      onSleep: ({ asleep, sleptMs }) => {
        console.log(`The machine slept during the routine (${Math.round(sleptMs)} ms): paused.`);
        hooks.current.onPress?.('pause', false);
        const text = sleepNoteText(timer.current(entriesRef.current), entriesRef.current);
        if (asleep) heldSleepNote = text;
        else hooks.current.onSleepNote?.(text);
      },
    });

    const handleSleepSignal = (event) => {
      const sleeping = event?.detail?.sleeping;
      if (sleeping === true) {
        runner.sleep();
      } else if (sleeping === false && heldSleepNote !== null) {
        const text = heldSleepNote;
        heldSleepNote = null;
        hooks.current.onSleepNote?.(text);
      }
    };
    holder.current = {
      timer,
      runner,
      sound,
      display,
      onEventsRef,
      hooks,
      showTitle,
      notifier,
      handleSleepSignal,
    };
  }
  const {
    timer,
    runner,
    sound,
    display,
    onEventsRef,
    hooks,
    showTitle,
    notifier,
    handleSleepSignal,
  } = holder.current;
  onEventsRef.current = onEvents;
  hooks.current = { onRunStart, onRunReset, onPress, onTick, onRunning, tell, onSleepNote };

  useEffect(() => {
    // The audio context is made once the page has settled, off any click's path.
    const prepare = setTimeout(() => sound.prepare(), 300);
    const catchUp = () => {
      if (document.hidden) return;
      display.set(timer.display);
      notifier.clear();
    };
    document.addEventListener('visibilitychange', catchUp);
    window.addEventListener(SLEEP_EVENT, handleSleepSignal);
    return () => {
      clearTimeout(prepare);
      document.removeEventListener('visibilitychange', catchUp);
      window.removeEventListener(SLEEP_EVENT, handleSleepSignal);
      runner.dispose();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- timer, runner, sound and display live for the page's life
  }, []);

  // Space and R, as the buttons' tooltips say; only what the buttons allow.
  const keys = useRef(null);
  keys.current = { handleFirst, handleReset, entryCount: entries.length };
  useEffect(() => {
    const handleKey = (event) => {
      const dialogOpen = !!document.querySelector('[role="dialog"]');
      const action = shortcutFor(event, { dialogOpen });
      if (action === null) return;
      const { entryCount } = keys.current;
      const allowed =
        action === 'first'
          ? timer.firstButtonEnabled(entryCount)
          : timer.buttonsEnabled(entryCount);
      event.preventDefault();
      if (!allowed) return;
      if (action === 'first') keys.current.handleFirst();
      else keys.current.handleReset();
    };
    document.addEventListener('keydown', handleKey);
    return () => document.removeEventListener('keydown', handleKey);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the timer lives for the page's life; the rest is read through keys
  }, []);

  // Typing in the board's fields can move what is due next.
  useEffect(() => {
    runner.reschedule();
    showTitle();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runner and showTitle live for the page's life
  }, [entries]);

  // An accepted press is logged and sets the running flag; a refused one is
  // only told.
  function applyPress(result, running) {
    if (result.alert) {
      if (hooks.current.tell) hooks.current.tell(result.alert);
      else window.alert(result.alert);
      return;
    }
    console.log('Tiempo guardado correctamente.');
    setRunning(running);
  }

  function handleFirst() {
    const fresh = timer.phase === 'idle' || timer.phase === 'finished';
    const result = runner.pressFirst();
    applyPress(result, true);
    if (result.alert) return;
    if (fresh) hooks.current.onRunStart?.();
    hooks.current.onPress?.(timer.phase === 'running' ? 'play' : 'pause', fresh);
  }

  function handleReset() {
    console.log('Play button clicked');
    const cycleMs = timer.stopwatch.ms();
    const result = runner.pressReset();
    applyPress(result, false);
    if (result.alert) return;
    hooks.current.onRunReset?.(cycleMs);
    hooks.current.onPress?.('reset', false);
  }

  function handleCycleInput(text) {
    timer.setCycleText(text);
    redraw();
  }

  function handleCountIn(on) {
    timer.countIn = on;
    runner.reschedule();
    redraw();
  }

  return { timer, display, handleFirst, handleReset, handleCycleInput, handleCountIn };
}

// The page's interval timer, with one owner: this object. Who owns what:
//
//  - `model` (an IntervalTimer, model.js): the phase, the Play/Pause caption,
//    the cycles, the count-in switch, the running entry, the cards' borders.
//    Only this module writes it; views read it.
//  - the runner and its ticker (runner.js, ticker.js): when the model ticks.
//  - `display`: a feed (feed.js) of the time display's text.
//  - the sound output, the window title, the desktop notifications and the
//    screen-awake request follow the model from here and nowhere else.
//  - the board's entries are the page root's state, read through `getEntries`.
//
// Who listens:
//  - `subscribe(listener)` announces every change the views draw: a press
//    (accepted or refused), a finish, cycle end or end, a pause for a sleep,
//    the cycle field, the count-in switch. The page's root subscribes
//    (useIntervalTimer) and redraws the controls and the board from `model`.
//    A count-in beep changes nothing drawn and is not announced.
//  - `display.subscribe` is TimeDisplay's alone, so the once-a-second steps
//    of a run redraw that one label.
//  - the run's consequences elsewhere (the training log, the routine's music,
//    the notes) are reactions, read from `reactions()` when each happens:
//      onRunStart()                 Play started a new run
//      onRunReset(cycleMs)          an accepted Reset stopped one, `cycleMs`
//                                   into its cycle
//      onPress(action, fresh)       after every accepted press: 'play' (fresh
//                                   from a stopped timer), 'pause', 'reset',
//                                   'extend', 'previous'; also 'pause' for a sleep
//      onTick(events, model, entries)  after every tick, also one with no
//                                   events, once the tick's own work is done
//      onRunning(flag)              a run began (Play from a stopped timer) or
//                                   stopped being one (Reset, the end)
//      tell(text)                   why a press was refused (an alert when
//                                   absent)
//      onSleepNote(text)            what to say once the machine that slept
//                                   mid-run is awake
//
// A click changes the model and is announced at once; the sound is arranged
// on the page's next turn, off the click's path.
import { IntervalTimer } from './model.js';
import { createRunner } from './runner.js';
import { createTicker } from './ticker.js';
import { createSound, WARM_LEAD_MS } from './sound.js';
import { createSoundPlan, cycleOf } from './soundPlan.js';
import { createTimerLog } from './debug.js';
import { createFeed } from './feed.js';
import { sleepNoteText } from './title.js';
import { browser, createRunMirror } from './runMirror.js';
import { createNotifier } from './notify.js';
import { createAnnouncer } from '../ground/announcer.js';

export function createRoutineTimer({
  getEntries,
  reactions = () => ({}),
  now = undefined,
  sound = createSound(),
  voice = null,
  notifier = createNotifier(),
  makeTicker = (onTick, onSleep) => createTicker(onTick, { onSleep }),
  page = browser,
  // The page makes these itself to draw the timer before this module has come
  // (useIntervalTimer.js); made here otherwise.
  display = null,
  announcer = createAnnouncer(),
}) {
  const model = new IntervalTimer({ now });
  display ??= createFeed(model.display);
  const { subscribe, announce } = announcer;
  let log = null;
  let heldSleepNote = null; // said when the desktop says the machine woke
  const plan = createSoundPlan({ sound, voice, now: model.now });

  const { followRun, keepAwake, showTitle } = createRunMirror({
    model,
    getEntries,
    page,
    reactions,
  });

  // The output runs while a sound is near (see sound.js), and the sounds
  // within soundPlan.js's lead are scheduled on the audio clock.
  const arrangeSound = () => {
    const entries = getEntries();
    let due = model.phase === 'running' ? model.nextDueIn(entries) : null;
    const next = plan.nextSoundIn(model, entries);
    if (next !== null) due = Math.min(due ?? Infinity, next);
    if (due !== null && due <= WARM_LEAD_MS) sound.hold();
    else sound.release();
    plan.plan(model, entries);
  };

  // Pause, Reset or a change of the board or switch: the sounds not yet begun
  // no longer fall where they were planned. A new run starts afresh.
  const replanSound = () => {
    if (model.phase === 'idle') plan.clear();
    else plan.cancel();
  };

  // The spoken coach synthesises the routine's phrases ahead (coach.js), for
  // the running cycle and the next.
  const routineChanged = (atOnce = false) => {
    const running = model.phase === 'running' || model.phase === 'paused';
    const cycle = running ? Math.max(1, cycleOf(model)) : 1;
    voice?.routineChanged?.(getEntries(), model.cycleCount, { now: atOnce, cycle });
  };

  // The coach tells when phrases have been decoded: one already wanted (the
  // phrase said at Play) is planned as it comes.
  const unsubscribeVoice = voice?.subscribe?.(() => arrangeSound());

  const handleTick = (events) => {
    for (const event of events) {
      const audio = plan.onEvent(event, model, getEntries());
      log.record({ ...event, audio, cyclesLeft: model.cyclesLeft });
      if (event.type === 'cycle' && event.cyclesLeft > 0) routineChanged(true);
    }
    arrangeSound();
    if (!page.hidden()) display.set(model.display);
    showTitle();
    notifier.handle(events, getEntries(), model.cyclesLeft);
    keepAwake();
    followRun();
    if (events.some((e) => e.type !== 'beep')) announce();
    reactions().onTick?.(events, model, getEntries());
  };

  const runner = createRunner({
    timer: model,
    makeTicker: (onTick, onSleep) => {
      const ticker = makeTicker(onTick, onSleep);
      log = createTimerLog(() => ticker.kind);
      // Also woken when the next sound comes within the plan's lead.
      return {
        start: () => ticker.start?.(),
        stop: () => ticker.stop(),
        wakeIn: (ms) => {
          const lead = plan.nextWakeIn(model, getEntries());
          ticker.wakeIn(lead !== null && lead < ms ? Math.max(0, Math.floor(lead)) : ms);
        },
      };
    },
    getEntries,
    onTick: handleTick,
    onChange: () => {
      replanSound();
      display.set(model.display);
      showTitle();
      followRun();
      announce();
      page.later(() => {
        arrangeSound();
        keepAwake();
      });
    },
    onSleep: ({ asleep, sleptMs }) => {
      console.log(`The machine slept during the routine (${Math.round(sleptMs)} ms): paused.`);
      reactions().onPress?.('pause', false);
      const text = sleepNoteText(model.current(getEntries()), getEntries());
      if (asleep) heldSleepNote = text;
      else reactions().onSleepNote?.(text);
    },
  });

  // An accepted press is logged; a refused one is only told. Answers whether
  // it was accepted.
  function accepted(result) {
    if (!result.alert) {
      console.log('Tiempo guardado correctamente.');
      return true;
    }
    const { tell } = reactions();
    if (tell) tell(result.alert);
    else page.alert(result.alert);
    return false;
  }

  // +30 s and Previous change the running entry's time: said like a press.
  function said(action, result) {
    if (result.accepted !== true) return false;
    reactions().onPress?.(action, false);
    return true;
  }

  return {
    model,
    display,

    subscribe,

    // A run was started and not reset since (also once it has ended): the
    // board is left as it is meanwhile.
    get running() {
      return model.phase !== 'idle';
    },

    // Play or Pause, as the first button's caption says.
    pressFirst() {
      const fresh = model.phase === 'idle' || model.phase === 'finished';
      if (!accepted(runner.pressFirst())) return;
      if (fresh) routineChanged(true);
      if (fresh) reactions().onRunStart?.();
      reactions().onPress?.(model.phase === 'running' ? 'play' : 'pause', fresh);
    },

    pressReset() {
      console.log('Reset button clicked');
      const cycleMs = model.stopwatch.ms();
      if (!accepted(runner.pressReset())) return;
      reactions().onRunReset?.(cycleMs);
      reactions().onPress?.('reset', false);
    },

    // Next, +30 s and Previous: they move within the run and are announced
    // like a press; the run's finish, if any, comes on the next tick.
    pressNext: () => runner.skip().accepted === true,
    pressExtend: () => said('extend', runner.extend()),
    pressPrevious: () => said('previous', runner.previous()),

    // Space, R, N and + ('first', 'reset', 'next', 'extend'), only when the
    // buttons would take them.
    shortcut(action) {
      const count = getEntries().length;
      if (action === 'first') {
        if (model.firstButtonEnabled(count)) this.pressFirst();
      } else if (action === 'next') {
        this.pressNext();
      } else if (action === 'extend') {
        this.pressExtend();
      } else if (model.buttonsEnabled(count)) {
        this.pressReset();
      }
    },

    setCycleText(text) {
      model.setCycleText(text);
      routineChanged();
      announce();
    },

    setCountIn(on) {
      model.countIn = on;
      replanSound();
      runner.reschedule();
      arrangeSound();
      announce();
    },

    // The board's entries changed (a field typed): what is due and the title
    // may have moved.
    boardChanged() {
      replanSound();
      runner.reschedule();
      arrangeSound();
      routineChanged();
      showTitle();
    },

    // The window is shown again: the display catches up, and the
    // notifications, which said what the window now shows, go.
    shown() {
      if (page.hidden()) return;
      display.set(model.display);
      notifier.clear();
    },

    // The desktop says the machine is about to sleep (true) or woke (false).
    sleepSignal(sleeping) {
      if (sleeping === true) {
        runner.sleep();
      } else if (sleeping === false && heldSleepNote !== null) {
        const text = heldSleepNote;
        heldSleepNote = null;
        reactions().onSleepNote?.(text);
      }
    },

    // A run a page loaded again had kept (runRecord.js), put back paused
    // where it was (IntervalTimer.restorePaused); announced like a press.
    // Answers whether the timer took it.
    restorePaused(spot) {
      if (!model.restorePaused(spot, getEntries())) return false;
      routineChanged(true);
      runner.reschedule();
      replanSound();
      display.set(model.display);
      showTitle();
      followRun();
      announce();
      page.later(() => arrangeSound());
      return true;
    },

    prepareSound: () => sound.prepare(),
    dispose() {
      unsubscribeVoice?.();
      runner.dispose();
    },
  };
}

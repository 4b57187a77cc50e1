import { useReducer, useRef } from 'preact/hooks';
import { IntervalTimer } from './model.js';
import { createRunner } from './runner.js';
import { createTicker } from './ticker.js';
import { playTone, primeAudio } from './tones.js';
import { createTimerLog } from './debug.js';

// The page's one interval timer, bound to the current board entries. Redraws
// the page on every tick and plays a tone at every finish.
export function useIntervalTimer(entries, setRunning) {
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  const [, redraw] = useReducer((n) => n + 1, 0);
  const holder = useRef(null);

  if (holder.current === null) {
    const timer = new IntervalTimer();
    let log = null;
    const handleEvents = (events) => {
      for (const event of events) {
        const audio = event.type === 'entry' ? playTone(event.tone) : undefined;
        log.record({ ...event, audio, cyclesLeft: timer.cyclesLeft });
      }
    };
    const runner = createRunner({
      timer,
      makeTicker: (onTick) => {
        const ticker = createTicker(onTick);
        log = createTimerLog(ticker.kind);
        return ticker;
      },
      getEntries: () => entriesRef.current,
      onEvents: handleEvents,
      onChange: redraw,
    });
    holder.current = { timer, runner };
  }
  const { timer, runner } = holder.current;

  // An accepted press is logged and sets the running flag; a refused one only alerts.
  function applyPress(result, running) {
    if (result.alert) {
      window.alert(result.alert);
      return;
    }
    console.log('Tiempo guardado correctamente.');
    setRunning(running);
  }

  function handleFirst() {
    primeAudio();
    applyPress(runner.pressFirst(), true);
  }

  function handleReset() {
    console.log('Play button clicked');
    applyPress(runner.pressReset(), false);
  }

  function handleCycleInput(text) {
    timer.setCycleText(text);
    redraw();
  }

  return { timer, handleFirst, handleReset, handleCycleInput };
}

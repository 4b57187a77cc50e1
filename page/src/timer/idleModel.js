import { parseCycleText } from '../routine/index.js';

// The timer's model (model.js) as the page draws it before the timer's engine
// has come: idle, with what the cycle field and the count-in switch were set
// to. Only what the controls and the board read of an idle model, answering as
// an idle IntervalTimer does; the engine's model takes over the field and the
// switch as it comes (useIntervalTimer.js).
export function createIdleModel() {
  return {
    phase: 'idle',
    caption: 'Play',
    display: '00:00:00',
    cycleCount: 0,
    countIn: true,
    cycleFieldEnabled: true,
    setCycleText(text) {
      this.cycleCount = parseCycleText(text);
    },
    get cycleFieldValue() {
      return this.cycleCount;
    },
    buttonsEnabled(entryCount) {
      return this.cycleCount !== null && this.cycleCount > 0 && entryCount > 0;
    },
    firstButtonEnabled(entryCount) {
      return this.buttonsEnabled(entryCount);
    },
    canMove: () => false,
    current: () => null,
    borders: (count) => Array(count).fill('transparent'),
  };
}

// The timer as the first drawing needs it: its controls and the hook that
// holds a run until the engine (part.js) has come.
export { TimerControls, captionText, movesEnabled } from './TimerControls.jsx';
export { useIntervalTimer } from './useIntervalTimer.js';

// What the views loaded after the first drawing (the gym view) share with the
// timer's controls: the first button's caption and when the moves are enabled.
export { captionText, movesEnabled } from './TimerControls.jsx';

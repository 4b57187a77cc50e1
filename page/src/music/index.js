// The music panel as the first drawing needs it: its gear button, and the
// hook a view redraws from the panel's state with.
export { Gear } from './Gear.jsx';
export { useMusic } from './useMusic.js';

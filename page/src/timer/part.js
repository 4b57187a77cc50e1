// The timer's engine and its sounds, loaded after the first drawing: what a
// run's presses and ticks say in the live region, and a run carried over a
// reload of the page (after its process ended).
export { createRoutineTimer } from './routineTimer.js';
export { createSound } from './sound.js';
export { pressAnnouncement, tickAnnouncement } from './runTexts.js';
export { keepRun } from './runRecord.js';

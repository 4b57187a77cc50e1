// The timer's engine, its sounds and the spoken coach: a chunk the page
// imports after its first drawing, or at once when a press comes first
// (useIntervalTimer.js).
export { createRoutineTimer } from '../../timer/routineTimer.js';
export { createSound } from '../../timer/sound.js';
export { createCoach } from '../../coach/coach.js';
// What the page's root does with a run's presses and ticks (App.jsx): the live
// region's texts, and the run's summary and routine name for the log.
export { pressAnnouncement, tickAnnouncement } from '../../timer/runTexts.js';
export { createRunTracker, routineNameFor } from '../../routine/run.js';
export { snapshot } from '../../routine/routines.js';
// A run carried over a reload of the page (after its process ended).
export { keepRun } from '../../timer/runRecord.js';

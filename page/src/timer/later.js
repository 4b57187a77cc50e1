// The timer's engine, its sounds and the spoken coach: a chunk the page
// imports after its first drawing, or at once when a press comes first
// (useIntervalTimer.js).
export { createRoutineTimer } from './routineTimer.js';
export { createSound } from './sound.js';
export { createCoach } from '../coach/coach.js';

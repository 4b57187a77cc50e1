// The timer's engine, its sounds and the spoken coach, with what the page
// does with a run's presses and ticks (runReactions.js): one chunk the page
// imports after its first drawing, or at once when a press comes first
// (timer/useIntervalTimer.js).
export { createRoutineTimer, createSound } from '../../timer/part.js';
export { createCoach } from '../../coach/part.js';
export { createRunReactions } from '../runReactions.js';

// The spoken coach itself, loaded with the timer's engine.
export { createCoach } from './coach.js';

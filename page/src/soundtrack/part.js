// The music panel with the routine's soundtrack, made once their chunk has come.
export { startMusic } from './startMusic.js';

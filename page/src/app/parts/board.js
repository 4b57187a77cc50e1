// The kept routines with their dialog, and the desktop's media player glue
// that names the routine the board is: one chunk the page imports after its
// first drawing (ground/later.js).
export { KeptRoutines } from '../../board/part.js';
export { MediaPlayer } from '../../media/part.js';

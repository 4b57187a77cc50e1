// The routine board: its view, its button for the kept routines, and the
// operations on its entries.
export { RoutineBoard } from './RoutineBoard.jsx';
export { RoutinesButton } from './RoutinesButton.jsx';
export { useBoard } from './useBoard.js';

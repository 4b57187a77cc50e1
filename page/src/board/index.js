// The routine board: its view, its button for the kept routines, the
// operations on its entries, and the routine files opened before the kept
// routines have come.
export { RoutineBoard } from './RoutineBoard.jsx';
export { RoutinesButton } from './RoutinesButton.jsx';
export { useBoard } from './useBoard.js';
export { catchOpenRequests } from './openRequests.js';

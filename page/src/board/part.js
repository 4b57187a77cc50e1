// The kept routines and their dialog, loaded after the first drawing.
export { KeptRoutines } from './KeptRoutines.jsx';

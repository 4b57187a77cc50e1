// What a routine is, for the parts loaded after the first drawing: the kept
// routines, a run's summary for the log and what the coach says when.
export * from './routines.js';
export * from './run.js';
export * from './phrases.js';

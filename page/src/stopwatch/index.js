// The stopwatch a run's clock is read from, and how its time is written.
export * from './stopwatch.js';

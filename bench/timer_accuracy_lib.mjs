// Helpers shared by the timer benchmarks: put a routine on the board of a
// running app (the end-to-end tests' helper), find the app's window; and the
// shared waiting and CPU measure.
import { execFileSync } from 'node:child_process';

export { setUpRoutine } from '../tests/e2e/lib/routine.mjs';
export { cpuPercent, sleep } from './lib/measure.mjs';

export function windowId() {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Corvane$'], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n');
  return ids[ids.length - 1];
}

// What a routine costs in CPU with a player of this computer as the music's
// source: a real mpv (MPRIS plug-in, silent output) on a private bus, chosen
// in the settings menu, resumed by Play, its volume dipped and restored at
// every finish. utime + stime of corvane and its web processes over the
// given seconds of a running routine (entries of 0:10, count-in on: a dip,
// three beeps, a finish tone and a restore every 10 s), beside the same
// routine with no music source in use.
//
// usage: xvfb-run -a -s "-screen 0 1280x1024x24" node bench/player_cpu.mjs [path/to/corvane] [seconds]
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { cpuPercent, setUpRoutine } from './timer_accuracy_lib.mjs';
import { waitFor } from './lib/measure.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.CORVANE_BINARY = path.resolve(
  process.argv[2] ?? process.env.CORVANE_BINARY ?? path.join(here, '../build/corvane'),
);
const seconds = Number(process.argv[3] ?? 60);
const { startApp } = await import('../tests/e2e/lib/app.mjs');
const { startBus } = await import('../tests/e2e/lib/desktop_session.mjs');
const run = promisify(execFile);

const folder = await mkdtemp(path.join(os.tmpdir(), 'corvane-player-cpu-'));
const bus = await startBus();
const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address, HOME: folder };
await run('sox', [
  '-n',
  '-r',
  '8000',
  '-c',
  '1',
  path.join(folder, 'music.wav'),
  'synth',
  '60',
  'sine',
  '200',
]);
const mpv = spawn(
  'mpv',
  [
    '--no-config',
    '--script=/usr/lib/mpv-mpris/mpris.so',
    '--no-video',
    '--ao=null',
    '--loop',
    '--pause',
    '--no-terminal',
    path.join(folder, 'music.wav'),
  ],
  { env, stdio: 'ignore' },
);

// One routine of `seconds`, with the player chosen as the source or not.
async function measure(withPlayer) {
  const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    const js = (script) => app.driver.executeScript(script);
    await app.invoke('create_file_list', { text: 'Serie', nameFile: 'list.txt' });
    await js(
      `localStorage.setItem('corvane.musicSource', '${JSON.stringify(
        withPlayer
          ? { kind: 'player', id: 'org.mpris.MediaPlayer2.mpv', identity: 'mpv' }
          : { kind: 'spotify' },
      )}')`,
    );
    await app.driver.navigate().refresh();
    await setUpRoutine(app.driver, [[0, 10]], 100);
    if (withPlayer)
      await waitFor(
        () => js(`return !!document.querySelector('.player-local')`),
        20000,
        'the player bar',
      );
    await js(`document.getElementById('btn-play').click()`);
    await new Promise((r) => setTimeout(r, 2000));
    return await cpuPercent(app.process.pid, seconds * 1000);
  } finally {
    await app.stop();
  }
}

try {
  const without = await measure(false);
  const withPlayer = await measure(true);
  console.log(`CPU of the app's processes over ${seconds} s of a running routine (% of one core)`);
  console.log(
    `  no music source ${without.toFixed(2)}   mpv as the source ${withPlayer.toFixed(2)}`,
  );
  console.log(`  the player's share ${(withPlayer - without).toFixed(2)} (aim: at most 2)`);
} finally {
  mpv.kill('SIGTERM');
  await bus.stop();
  await rm(folder, { recursive: true, force: true });
}

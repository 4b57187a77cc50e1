// From a desktop's MPRIS PlayPause to the running colour, in the real app.
//
// usage: xvfb-run -a node bench/mpris_play.mjs [path/to/corvane] [samples]
//
// A private session bus; a small GDBus client (python3-gi) stays connected and
// calls org.mpris.MediaPlayer2.Player.PlayPause on the app's player, noting
// the wall clock just before it sends; a MutationObserver on the first entry
// card notes the wall clock (performance.timeOrigin + now()) when the card
// shows the running colour. Between samples Stop resets the run.
import { spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.CORVANE_BINARY = path.resolve(
  process.argv[2] ?? process.env.CORVANE_BINARY ?? path.join(here, '../build/corvane'),
);
const samples = Number(process.argv[3] ?? 20);
const { makeDirs, startApp } = await import('../tests/e2e/lib/app.mjs');
const { setUpRoutine } = await import('../tests/e2e/lib/routine.mjs');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const CLIENT = `
import sys, time
from gi.repository import Gio
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
for line in sys.stdin:
    sent = time.time() * 1000
    bus.call_sync('org.mpris.MediaPlayer2.com.corvane.app', '/org/mpris/MediaPlayer2',
                  'org.mpris.MediaPlayer2.Player', line.strip(), None, None, 0, 5000, None)
    print(sent, flush=True)
`;

const WATCH = `
window.__bench = { colour: null };
const card = document.querySelector('.item-draggabled');
const running = () => getComputedStyle(card).borderTopColor === 'rgb(255, 159, 107)';
new MutationObserver((records, observer) => {
  if (running()) {
    window.__bench.colour = performance.timeOrigin + performance.now();
    observer.disconnect();
  }
}).observe(card, { attributes: true });`;

const busProcess = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
const address = await new Promise((resolve) =>
  busProcess.stdout.once('data', (d) => resolve(String(d).trim())),
);
const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
const dirs = await makeDirs();
const folder = path.join(dirs.data, 'com.corvane.app');
await mkdir(folder, { recursive: true, mode: 0o700 });
await writeFile(path.join(folder, 'list.txt'), 'Serie');
const app = await startApp({ dirs, env: { DBUS_SESSION_BUS_ADDRESS: address } });
const client = spawn('/usr/bin/python3', ['-c', CLIENT], { env });
const answers = readline.createInterface({ input: client.stdout });
const sentTimes = answers[Symbol.asyncIterator]();
const send = async (method) => {
  client.stdin.write(`${method}\n`);
  return Number((await sentTimes.next()).value);
};

const rows = [];
try {
  await setUpRoutine(app.driver, [[10, 0]], 1);
  await sleep(2000); // start-up work settles; the player is on the bus
  for (let i = 0; i < samples; i += 1) {
    await app.driver.executeScript(WATCH);
    const sent = await send('PlayPause');
    await app.driver.wait(
      () => app.driver.executeScript('return window.__bench.colour !== null'),
      10000,
    );
    const colour = await app.driver.executeScript('return window.__bench.colour');
    rows.push(colour - sent);
    await sleep(500);
    await send('Stop');
    await sleep(700);
  }
} finally {
  client.stdin.end();
  await app.stop();
  busProcess.kill();
}
rows.sort((a, b) => a - b);
const median = rows[Math.floor(rows.length / 2)];
console.log(`MPRIS PlayPause to the running colour, ${rows.length} samples (ms)`);
console.log(
  `  median ${median.toFixed(1)}  max ${rows.at(-1).toFixed(1)}  min ${rows[0].toFixed(1)}`,
);

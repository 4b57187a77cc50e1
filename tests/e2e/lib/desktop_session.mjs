// Private D-Bus buses and desktop stand-ins for the end-to-end tests, the calls
// seen on a bus, and the CPU time a set of processes used.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, readdir, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Starts a child and resolves with it once its output matches `ready`.
export function spawnUntil(command, args, options, ready) {
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'], ...options });
  let output = '';
  return new Promise((resolve, reject) => {
    const onData = (data) => {
      output += data;
      const match = output.match(ready);
      if (match) resolve({ child, match, output: () => output });
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (d) => {
      output += d;
    });
    child.once('exit', (code) =>
      reject(new Error(`${command} ended (${code}) before it was ready:\n${output}`)),
    );
  });
}

export async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await exited;
}

// A bus with nothing that can be started on demand (no service folders).
const kBareConfig = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

// A private bus: `activation` gives the session bus every desktop starts
// (dbus-daemon --session: the system's service files can be started on demand,
// such as an installed xdg-desktop-portal); otherwise a bare bus.
export async function startBus({ activation = false } = {}) {
  let config = ['--session'];
  if (!activation) {
    const folder = await mkdtemp(path.join(os.tmpdir(), 'corvane-bus-'));
    const file = path.join(folder, 'bus.conf');
    await writeFile(file, kBareConfig);
    config = [`--config-file=${file}`];
  }
  const { child, match } = await spawnUntil(
    'dbus-daemon',
    [...config, '--nofork', '--print-address=1'],
    {},
    /^(unix:\S+)\n/m,
  );
  return { child, address: match[1], stop: () => stop(child) };
}

// The method calls on `bus` as dbus-monitor sees them: `calls` holds
// { sender, destination, path, interface, member } for each.
export async function monitorBus(bus) {
  const { child } = await spawnUntil(
    'dbus-monitor',
    ['--address', bus.address, '--profile'],
    {},
    /^(sig|mc|mr)\t/m,
  );
  const monitor = { calls: [], stop: () => stop(child) };
  let buffer = '';
  child.stdout.on('data', (d) => {
    buffer += d;
    const lines = buffer.split('\n');
    buffer = lines.pop();
    for (const line of lines) {
      const [type, , , sender, destination, objectPath, iface, member] = line.split('\t');
      if (type === 'mc')
        monitor.calls.push({ sender, destination, path: objectPath, interface: iface, member });
    }
  });
  return monitor;
}

// The stand-in desktop services (lib/stand_in_session.py) on `bus`, with `args`;
// `calls` is what they were asked, in order.
export async function startStandIn(bus, args) {
  const { child } = await spawnUntil(
    path.join(here, 'stand_in_session.py'),
    args,
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } },
    /^ready$/m,
  );
  const standIn = { calls: [], stop: () => stop(child) };
  let buffer = '';
  child.stdout.on('data', (d) => {
    buffer += d;
    const lines = buffer.split('\n');
    buffer = lines.pop();
    for (const line of lines) if (line.startsWith('{')) standIn.calls.push(JSON.parse(line));
  });
  standIn.count = (call) => standIn.calls.filter((c) => c.call === call).length;
  return standIn;
}

// logind's stand-in on `bus` (given to the app as its system bus): sleep() and
// wake() announce PrepareForSleep(true) and (false).
export async function startLogind(bus) {
  const started = await spawnUntil(
    path.join(here, 'stand_in_logind.py'),
    [],
    { env: { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: bus.address } },
    /^ready$/m,
  );
  const { child } = started;
  const send = async (word) => {
    const seen = started.output().length;
    child.stdin.write(`${word}\n`);
    while (!started.output().slice(seen).includes(`sent ${word}`))
      await new Promise((r) => setTimeout(r, 20));
  };
  return { sleep: () => send('sleep'), wake: () => send('wake'), stop: () => stop(child) };
}

// Every process below `root` (itself included), from /proc.
export async function processTree(root) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  return tree;
}

// CPU time (user + system, ms) each of `pids` has used so far, keyed by pid.
export async function cpuTimes(pids) {
  const ticks = 100; // USER_HZ on Linux
  const times = new Map();
  for (const pid of pids) {
    try {
      const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      times.set(pid, { name, ms: ((Number(fields[11]) + Number(fields[12])) * 1000) / ticks });
    } catch {
      // gone meanwhile
    }
  }
  return times;
}

// CPU ms used between two cpuTimes() readings by the processes alive at both.
export function cpuBetween(before, after) {
  let total = 0;
  for (const [pid, { ms }] of after) if (before.has(pid)) total += ms - before.get(pid).ms;
  return total;
}

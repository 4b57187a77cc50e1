// Private D-Bus buses and desktop stand-ins for the end-to-end tests, the calls
// seen on a bus, and the CPU time a set of processes used.
import { spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readFile, readdir, writeFile } from 'node:fs/promises';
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

// The configuration of every private bus the tests start (lib/private_bus.conf):
// it names no service folder, so nothing installed on the machine can be started
// on demand on it, and what the machine has installed never changes a result.
export const kPrivateBusConfig = path.join(here, 'private_bus.conf');
const kInstalledServices = '/usr/share/dbus-1/services';

// The arguments that give dbus-daemon that configuration. `services` names
// installed D-Bus services (their files' names in /usr/share/dbus-1/services,
// without ".service") that may be started on demand all the same: copies of
// their files go into a service folder of the bus's own. Nothing else can be.
export async function privateBusArgs({ services = [] } = {}) {
  if (services.length === 0) return [`--config-file=${kPrivateBusConfig}`];
  const folder = await mkdtemp(path.join(os.tmpdir(), 'corvane-bus-'));
  const serviceFolder = path.join(folder, 'services');
  await mkdir(serviceFolder);
  for (const name of services)
    await copyFile(
      path.join(kInstalledServices, `${name}.service`),
      path.join(serviceFolder, `${name}.service`),
    );
  const config = (await readFile(kPrivateBusConfig, 'utf8')).replace(
    '</busconfig>',
    `  <servicedir>${serviceFolder}</servicedir>\n</busconfig>`,
  );
  const file = path.join(folder, 'bus.conf');
  await writeFile(file, config);
  return [`--config-file=${file}`];
}

// The services of Debian's xdg-desktop-portal package (the portal, its document
// and permission stores): what a plain window manager's session bus starts on
// demand. Its back ends are never among them, nor in the folder the portal reads
// their descriptions from (`portalEnv`): the portal runs with none, whichever
// back ends (portal-gtk with a desktop) the machine has installed.
export const kDebianPortal = [
  'org.freedesktop.portal.Desktop',
  'org.freedesktop.portal.Documents',
  'org.freedesktop.impl.portal.PermissionStore',
];

// A private bus (see privateBusArgs; `env` is added to the daemon's, and so to
// what it starts on demand). `portal` offers Debian's portal with no back end.
export async function startBus({ services = [], portal = false, env = {} } = {}) {
  let extra = env;
  if (portal) {
    services = [...services, ...kDebianPortal];
    const noBackEnds = await mkdtemp(path.join(os.tmpdir(), 'corvane-portals-'));
    extra = { XDG_DESKTOP_PORTAL_DIR: noBackEnds, ...env };
  }
  const { child, match } = await spawnUntil(
    'dbus-daemon',
    [...(await privateBusArgs({ services })), '--nofork', '--print-address=1'],
    { env: { ...process.env, ...extra } },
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
// wake() announce PrepareForSleep(true) and (false); `calls` holds the locks
// taken and released and the delay locks held at each sleep, in order.
export async function startLogind(bus) {
  const started = await spawnUntil(
    path.join(here, 'stand_in_logind.py'),
    [],
    { env: { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: bus.address } },
    /^ready$/m,
  );
  const { child } = started;
  const logind = { calls: [], stop: () => stop(child) };
  let buffer = '';
  child.stdout.on('data', (d) => {
    buffer += d;
    const lines = buffer.split('\n');
    buffer = lines.pop();
    for (const line of lines) if (line.startsWith('{')) logind.calls.push(JSON.parse(line));
  });
  const send = async (word) => {
    const seen = started.output().length;
    child.stdin.write(`${word}\n`);
    while (!started.output().slice(seen).includes(`sent ${word}`))
      await new Promise((r) => setTimeout(r, 20));
  };
  logind.sleep = () => send('sleep');
  logind.wake = () => send('wake');
  return logind;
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

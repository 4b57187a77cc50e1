// Starts the real Corvane executable through WebKitWebDriver, with its own
// temporary HOME and XDG folders, and hands back a selenium-webdriver driver.
//
//   const app = await startApp();           // fresh folders
//   await app.invoke('greet', { name: 'Ana' });
//   await app.restart();                     // same folders, new process
//   await app.stop();                        // quit and remove the folders
import { Builder } from 'selenium-webdriver';
import { spawn } from 'node:child_process';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const binary = () => {
  const value = process.env.CORVANE_BINARY;
  if (!value) throw new Error('CORVANE_BINARY must name the built corvane executable');
  return path.resolve(value);
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// Makes the temporary home: data, config and cache folders of their own.
export async function makeDirs() {
  const root = await mkdtemp(path.join(os.tmpdir(), 'corvane-e2e-'));
  const dirs = {
    root,
    home: path.join(root, 'home'),
    data: path.join(root, 'data'),
    config: path.join(root, 'config'),
    cache: path.join(root, 'cache'),
  };
  for (const dir of [dirs.home, dirs.data, dirs.config, dirs.cache])
    await mkdir(dir, { recursive: true });
  return dirs;
}

// Registers `script` (an executable file) as the default browser for http and https.
export async function registerStandInBrowser(dirs, script) {
  const applications = path.join(dirs.data, 'applications');
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, 'corvane-standin-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Stand-in browser',
      `Exec=${script} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  await writeFile(
    path.join(dirs.config, 'mimeapps.list'),
    [
      '[Default Applications]',
      'x-scheme-handler/http=corvane-standin-browser.desktop',
      'x-scheme-handler/https=corvane-standin-browser.desktop',
      '',
    ].join('\n'),
  );
}

// `executable` replaces the built binary (a wrapper script, say).
class SessionTimeout extends Error {
  constructor() {
    super('WebKitWebDriver did not open a session within 60 s');
  }
}

export async function startApp({ dirs, env = {}, args = [], executable } = {}) {
  dirs ??= await makeDirs();
  const app = { dirs, driver: null, process: null, log: '' };

  // WebKitWebDriver has been seen, rarely and only on a busy machine, to wait
  // forever for an application that never showed up: a session that does not
  // open within a minute is abandoned and the launch tried again.
  app.launch = async () => {
    for (let attempt = 1; ; attempt++) {
      try {
        await launchOnce();
        return;
      } catch (error) {
        if (!(error instanceof SessionTimeout) || attempt >= 3) throw error;
        const exited = new Promise((r) => app.process.once('exit', r));
        app.process.kill('SIGKILL');
        await exited;
        app.process = null;
      }
    }
  };

  const launchOnce = async () => {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env: {
        ...process.env,
        HOME: dirs.home,
        XDG_DATA_HOME: dirs.data,
        XDG_CONFIG_HOME: dirs.config,
        XDG_CACHE_HOME: dirs.cache,
        CORVANE_AUTOMATION: '1',
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout.on('data', (d) => {
      app.log += d;
    });
    child.stderr.on('data', (d) => {
      app.log += d;
    });
    app.process = child;
    await waitForDriver(port, Date.now() + 20000);
    const session = new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'Corvane',
        'webkitgtk:browserOptions': { binary: executable ?? binary(), args },
      })
      .build();
    Promise.resolve(session).catch(() => {}); // a session given up on may still fail later
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new SessionTimeout()), 60000);
    });
    try {
      app.driver = await Promise.race([session, late]);
    } finally {
      clearTimeout(timer);
    }
    await app.driver.wait(
      () =>
        app.driver.executeScript('return document.readyState === "complete" && !!window.__corvane'),
      20000,
    );
  };

  // Calls a native command from the page; gives { ok, value } or { ok: false, error }.
  app.invoke = (cmd, args) =>
    app.driver.executeAsyncScript(
      `const [cmd, args, done] = arguments;
       window.__corvane.invoke(cmd, args).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: String(error) }));`,
      cmd,
      args,
    );

  app.quit = async () => {
    if (app.driver) await app.driver.quit().catch(() => {});
    app.driver = null;
    if (app.process) {
      const exited = new Promise((r) => app.process.once('exit', r));
      app.process.kill('SIGTERM');
      await exited;
      app.process = null;
    }
  };

  app.restart = async () => {
    await app.quit();
    await app.launch();
  };

  app.stop = async () => {
    await app.quit();
    await rm(dirs.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  };

  await app.launch();
  return app;
}

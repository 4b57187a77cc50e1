// Fakes for the music panel's surroundings: a virtual clock, a scripted Web
// API behind fetch, memory storage, visibility, alerts, the window's notes
// and the console.
import { createNotes } from '../../page/src/ground/notes.js';

export const flush = async () => {
  for (let i = 0; i < 20; i += 1) await new Promise((r) => setImmediate(r));
};

export function fakeClock(start = 1_700_000_000_000) {
  const clock = { t: start, timers: new Map(), next: 1 };
  const add = (fn, ms, every) => {
    const id = clock.next++;
    clock.timers.set(id, { at: clock.t + Math.max(0, ms), fn, every });
    return id;
  };
  clock.now = () => clock.t;
  clock.setTimeout = (fn, ms) => add(fn, ms, null);
  clock.setInterval = (fn, ms) => add(fn, ms, ms);
  clock.clearTimeout = (id) => clock.timers.delete(id);
  clock.clearInterval = clock.clearTimeout;
  // Moves time on by `ms`, running every timer that falls due, in order, and
  // letting the promises they start settle.
  clock.advance = async (ms) => {
    const end = clock.t + ms;
    for (;;) {
      await flush();
      let due = null;
      for (const [id, timer] of clock.timers)
        if (timer.at <= end && (!due || timer.at < due[1].at)) due = [id, timer];
      if (!due) break;
      const [id, timer] = due;
      clock.t = timer.at;
      if (timer.every) timer.at += timer.every;
      else clock.timers.delete(id);
      timer.fn();
    }
    clock.t = end;
    await flush();
  };
  return clock;
}

export function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
  };
}

// A Web API answering from `routes`: "METHOD /path" -> answer or function
// (request) -> answer; an answer is { status, body, headers } or a promise of
// one. Unknown routes answer 404. Every request is recorded.
export function fakeApi(routes = {}) {
  const api = { routes, requests: [] };
  api.fetch = async (url, init = {}) => {
    const u = new URL(url);
    const request = {
      method: init.method ?? 'GET',
      path: u.pathname,
      query: Object.fromEntries(u.searchParams),
      url: u.href,
      headers: init.headers ?? {},
      body: init.body === undefined ? undefined : JSON.parse(init.body),
    };
    api.requests.push(request);
    let answer = routes[`${request.method} ${request.path}`] ?? {
      status: 404,
      body: { error: { status: 404, message: 'nothing here' } },
    };
    if (typeof answer === 'function') answer = answer(request);
    answer = await answer;
    if (answer instanceof Error) throw answer;
    const headers = new Map(
      Object.entries(answer.headers ?? {}).map(([k, v]) => [k.toLowerCase(), v]),
    );
    const text =
      answer.body === undefined
        ? ''
        : typeof answer.body === 'string'
          ? answer.body
          : JSON.stringify(answer.body);
    return {
      status: answer.status,
      headers: { get: (name) => headers.get(name.toLowerCase()) ?? null },
      text: async () => text,
    };
  };
  api.seen = (method, path) => api.requests.filter((r) => r.method === method && r.path === path);
  api.paths = () =>
    api.requests.map(
      (r) =>
        `${r.method} ${r.path}${Object.keys(r.query).length ? `?${new URLSearchParams(r.query)}` : ''}`,
    );
  return api;
}

export const refusal = (status, message, reason) => ({
  status,
  body: { error: { status, message, ...(reason ? { reason } : {}) } },
});
export const NO_DEVICE = refusal(
  404,
  'Player command failed: No active device found',
  'NO_ACTIVE_DEVICE',
);

// A promise the test settles by hand.
export function deferred() {
  let resolve;
  const promise = new Promise((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

// The panel's whole environment, recorded.
export function fakeEnv({ routes = {}, stored = {}, settings = {}, decrypts = false } = {}) {
  const clock = fakeClock();
  const api = fakeApi(routes);
  const env = {
    clock,
    api,
    alerts: [],
    logs: [],
    scripts: [],
    hidden: false,
    visibilityListeners: [],
    settings: {
      spotifyApiUrl: 'https://api.example.test',
      spotifySdkUrl: 'https://sdk.example.test/spotify-player.js',
      spotifyClientId: '0123456789abcdef0123456789abcdef',
      ...settings,
    },
    fetch: api.fetch,
    storage: memoryStorage(stored),
    invoke: async () => null,
    alert: (text) => env.alerts.push(text),
    // The window's real notes: a box (env.alerts) only for a click while no
    // routine runs; env.told() lists the notes shown.
    notes: null,
    tell: (text, options) => env.notes.tell(text, options),
    runGoing: () => env.notes.running,
    told: () => env.notes.list.map((n) => n.text),
    console: {
      log: (...a) => env.logs.push(a.map(String).join(' ')),
      error: (...a) => env.logs.push(`ERROR ${a.map(String).join(' ')}`),
    },
    window: new EventTarget(),
    document: {
      createElement: () => ({}),
      body: { appendChild: (script) => env.scripts.push(script) },
    },
    navigator: decrypts ? { requestMediaKeySystemAccess: async () => ({}) } : {},
  };
  env.notes = createNotes({ alert: env.alert });
  env.visibility = {
    hidden: () => env.hidden,
    onChange: (listener) => env.visibilityListeners.push(listener),
  };
  env.setHidden = (hidden) => {
    env.hidden = hidden;
    for (const listener of env.visibilityListeners) listener();
  };
  return env;
}

// A fake SDK: installs Spotify.Player on the env's window and calls the
// page's ready callback, as the loaded script would.
export function loadFakeSdk(env) {
  const sdk = { players: [], calls: [] };
  env.window.Spotify = {
    Player: class {
      constructor(options) {
        this.options = options;
        this.listeners = {};
        sdk.players.push(this);
      }
      addListener(event, callback) {
        (this.listeners[event] ??= []).push(callback);
      }
      emit(event, value) {
        for (const callback of this.listeners[event] ?? []) callback(value);
      }
      connect() {
        sdk.calls.push('connect');
        return Promise.resolve(true);
      }
      disconnect() {
        sdk.calls.push('disconnect');
      }
      getCurrentState() {
        return Promise.resolve({});
      }
      previousTrack() {
        sdk.calls.push('previousTrack');
      }
      togglePlay() {
        sdk.calls.push('togglePlay');
      }
      nextTrack() {
        sdk.calls.push('nextTrack');
      }
      seek(ms) {
        sdk.calls.push(`seek ${ms}`);
      }
      setVolume(v) {
        sdk.calls.push(`setVolume ${v}`);
      }
    },
  };
  env.window.onSpotifyWebPlaybackSDKReady();
  return sdk;
}

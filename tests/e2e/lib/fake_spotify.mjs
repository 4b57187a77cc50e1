// Stand-ins for Spotify's outside services, on loopback:
//
// - startFakeSpotify(): the Web API and the playback SDK script over HTTP,
//   reached by the app through CORVANE_SPOTIFY_API_URL / CORVANE_SPOTIFY_SDK_URL.
//   It keeps a small playback state that the player commands change, records
//   every request, and takes one-off answers queued by a test (`fake.once`).
// - startFakeAccounts(): the accounts service over HTTPS with a throwaway CA,
//   plus a stand-in browser (registered as the default web browser) that
//   follows the authorization redirect to the app's loopback listener the way
//   a person's browser would.
import { chmod, readFile, writeFile } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { registerStandInBrowser } from './app.mjs';
import { makeCertificates } from './certificates.mjs';

export const TOKEN = 'fake-access-token-0123';
export const SDK_DEVICE = 'fake-sdk-device';

// The fake SDK: a Spotify.Player that records what the page does with it and
// reports "ready" with a device id once connected, as the real one does in a
// web view without Widevine (where that device can never play).
const SDK_SCRIPT = `(() => {
  const log = (window.__fakeSdk ??= { loads: 0, players: [], calls: [], tokens: [] });
  log.loads += 1;
  class Player {
    constructor(options) {
      this.options = options;
      this.listeners = {};
      log.players.push(this);
      log.name = options.name;
      log.volume = options.volume;
    }
    addListener(event, callback) { (this.listeners[event] ??= []).push(callback); return true; }
    emit(event, value) { for (const callback of this.listeners[event] ?? []) callback(value); }
    connect() {
      log.calls.push('connect');
      this.options.getOAuthToken((token) => {
        log.tokens.push(token);
        setTimeout(() => { this.emit('ready', { device_id: ${JSON.stringify(SDK_DEVICE)} }); log.ready = (log.ready ?? 0) + 1; }, 50);
      });
      return Promise.resolve(true);
    }
    disconnect() { log.calls.push('disconnect'); }
    getCurrentState() { return Promise.resolve(null); }
    seek(ms) { log.calls.push('seek ' + ms); return Promise.resolve(); }
    setVolume(v) { log.calls.push('setVolume ' + v); return Promise.resolve(); }
    previousTrack() { log.calls.push('previousTrack'); return Promise.resolve(); }
    togglePlay() { log.calls.push('togglePlay'); return Promise.resolve(); }
    nextTrack() { log.calls.push('nextTrack'); return Promise.resolve(); }
  }
  window.Spotify = { Player };
  window.onSpotifyWebPlaybackSDKReady();
})();`;

export function track(
  id,
  name,
  { artist = 'Artista de prueba', duration = 200000, image = null } = {},
) {
  return {
    id,
    name,
    uri: `spotify:track:${id}`,
    duration_ms: duration,
    artists: artist === null ? [] : [{ name: artist }],
    album: { images: image ? [{ url: image }] : [] },
  };
}

export function startFakeSpotify() {
  const fake = {
    requests: [],
    queued: [],
    sdkLoads: 0,
    // Playback of the account: null device means nothing is active (204).
    playback: null,
    devices: [],
    playlists: [],
    // playlist id -> list of entries as /items gives them, or a status number
    items: new Map(),
  };

  // One-off answer for the next matching request: { status, body, headers, delay }.
  fake.once = (method, pathname, answer) => fake.queued.push({ method, pathname, ...answer });
  fake.clear = () => {
    fake.requests.length = 0;
    fake.queued.length = 0;
  };
  // The account plays `item` on `device` from `progress` ms.
  fake.play = (
    item,
    { device = fake.devices[0], progress = 0, playing = true, shuffle = false } = {},
  ) => {
    fake.playback = { device, item, progress, playing, shuffle, since: Date.now() };
  };
  fake.seen = (method, pathname) =>
    fake.requests.filter((r) => r.method === method && r.path === pathname);
  // The player commands received, in order, each with its arrival time `at`
  // (ms since the epoch): "play", "pause", "volume" and the others.
  fake.commands = () =>
    fake.requests
      .filter((r) => r.method !== 'GET' && r.path.startsWith('/v1/me/player/'))
      .map((r) => ({ ...r, command: r.path.slice('/v1/me/player/'.length) }));

  // Where the track is now: the stored progress plus the time it has played since.
  function progressNow(p) {
    const ran = p.playing && p.since ? Date.now() - p.since : 0;
    return Math.min((p.progress ?? 0) + ran, p.item?.duration_ms ?? Infinity);
  }
  function setProgress(p, ms) {
    p.progress = ms;
    p.since = Date.now();
  }
  fake.progressNow = () => progressNow(fake.playback);

  const refusal = (status, message, reason) => ({
    status,
    body: { error: { status, message, ...(reason ? { reason } : {}) } },
  });
  const noDevice = () =>
    refusal(404, 'Player command failed: No active device found', 'NO_ACTIVE_DEVICE');

  function page(list, url, base) {
    const offset = Number(url.searchParams.get('offset') ?? 0);
    const limit = Number(url.searchParams.get('limit') ?? 20);
    const next =
      offset + limit < list.length
        ? `${base}${url.pathname}?offset=${offset + limit}&limit=${limit}`
        : null;
    return {
      status: 200,
      body: { items: list.slice(offset, offset + limit), next, total: list.length, offset, limit },
    };
  }

  // The player commands act on the active device, or on ?device_id= when given.
  function command(method, url, body) {
    const target = url.searchParams.get('device_id');
    if (target) {
      // A known device wakes up even when the devices list leaves it out.
      const device =
        fake.devices.find((d) => d.id === target) ??
        fake.hiddenDevices?.find((d) => d.id === target);
      if (!device) return noDevice();
      fake.playback = { ...(fake.playback ?? { item: null, progress: 0, playing: false }), device };
    } else if (!fake.playback || !fake.playback.device) return noDevice();
    const p = fake.playback;
    switch (url.pathname) {
      case '/v1/me/player/play':
        if (body?.context_uri) {
          const id = body.context_uri.split(':').pop();
          const entries = fake.items.get(id);
          const tracks = Array.isArray(entries) ? entries.map((e) => e.item ?? e.track) : [];
          const wanted = body.offset?.uri;
          p.item = tracks.find((t) => t?.uri === wanted) ?? tracks[0] ?? p.item;
          p.context = body.context_uri;
          setProgress(p, 0);
        } else setProgress(p, progressNow(p));
        p.playing = true;
        break;
      case '/v1/me/player/pause':
        setProgress(p, progressNow(p));
        p.playing = false;
        break;
      case '/v1/me/player/next':
      case '/v1/me/player/previous':
        setProgress(p, 0);
        break;
      case '/v1/me/player/seek':
        setProgress(p, Number(url.searchParams.get('position_ms')));
        break;
      case '/v1/me/player/volume':
        p.device.volume_percent = Number(url.searchParams.get('volume_percent'));
        break;
      case '/v1/me/player/shuffle':
        p.shuffle = url.searchParams.get('state') === 'true';
        break;
      default:
        return { status: 404, body: { error: { status: 404, message: 'Service not found' } } };
    }
    return { status: 204 };
  }

  function route(method, url, body, base) {
    const p = fake.playback;
    if (method === 'GET' && url.pathname === '/v1/me/player') {
      if (!p || !p.device) return { status: 204 };
      return {
        status: 200,
        body: {
          device: {
            id: p.device.id,
            name: p.device.name,
            type: p.device.type ?? 'Smartphone',
            volume_percent: p.device.volume_percent,
            is_active: true,
          },
          context: p.context ? { uri: p.context, type: 'playlist' } : null,
          is_playing: p.playing,
          progress_ms: progressNow(p),
          shuffle_state: p.shuffle ?? false,
          item: p.item,
        },
      };
    }
    if (method === 'PUT' && url.pathname === '/v1/me/player') {
      const id = body?.device_ids?.[0];
      const device = fake.devices.find((d) => d.id === id);
      if (!device) return noDevice();
      fake.playback = { ...(p ?? { item: null, progress: 0, playing: false }), device };
      setProgress(fake.playback, progressNow(fake.playback));
      if (body.play) fake.playback.playing = true;
      return { status: 204 };
    }
    if (method === 'GET' && url.pathname === '/v1/me/player/devices') {
      return { status: 200, body: { devices: fake.devices } };
    }
    if (url.pathname.startsWith('/v1/me/player/')) return command(method, url, body);
    if (method === 'GET' && url.pathname === '/v1/me/playlists')
      return page(fake.playlists, url, base);
    const items = url.pathname.match(/^\/v1\/playlists\/([^/]+)\/(items|tracks)$/);
    if (method === 'GET' && items) {
      if (items[2] === 'tracks') return refusal(403, 'Forbidden');
      const entries = fake.items.get(decodeURIComponent(items[1]));
      if (typeof entries === 'number') return refusal(entries, 'Forbidden');
      return page(entries ?? [], url, base);
    }
    return refusal(404, 'Service not found');
  }

  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const cors = {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': 'Authorization, Content-Type',
      'Access-Control-Allow-Methods': 'GET, PUT, POST, DELETE',
      'Access-Control-Expose-Headers': 'Retry-After',
    };
    if (request.method === 'OPTIONS') {
      response.writeHead(204, cors).end();
      return;
    }
    if (url.pathname === '/spotify-player.js') {
      fake.sdkLoads += 1;
      response.writeHead(200, { ...cors, 'Content-Type': 'text/javascript' }).end(SDK_SCRIPT);
      return;
    }
    let text = '';
    request.on('data', (d) => {
      text += d;
    });
    request.on('end', async () => {
      let body = null;
      try {
        body = text ? JSON.parse(text) : null;
      } catch {
        body = text;
      }
      const entry = {
        method: request.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        authorization: request.headers.authorization,
        contentType: request.headers['content-type'],
        body,
        at: Date.now(),
      };
      fake.requests.push(entry);
      const index = fake.queued.findIndex(
        (q) => q.method === request.method && q.pathname === url.pathname,
      );
      const base = `http://127.0.0.1:${server.address().port}`;
      let answer;
      if (index >= 0) {
        answer = fake.queued.splice(index, 1)[0];
        if (answer.delay) await new Promise((r) => setTimeout(r, answer.delay));
        if (answer.route) answer = route(request.method, url, body, base);
      } else if (request.headers.authorization !== `Bearer ${fake.token ?? TOKEN}`) {
        answer = refusal(401, 'The access token expired');
      } else {
        answer = route(request.method, url, body, base);
      }
      entry.status = answer.status;
      const headers = { ...cors, ...(answer.headers ?? {}) };
      if (answer.body === undefined || answer.status === 204) {
        response.writeHead(answer.status, headers).end();
      } else {
        const payload = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body);
        response
          .writeHead(answer.status, { ...headers, 'Content-Type': 'application/json' })
          .end(payload);
      }
    });
  });

  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const base = `http://127.0.0.1:${server.address().port}`;
      fake.apiUrl = base;
      fake.sdkUrl = `${base}/spotify-player.js`;
      fake.env = { CORVANE_SPOTIFY_API_URL: fake.apiUrl, CORVANE_SPOTIFY_SDK_URL: fake.sdkUrl };
      fake.close = () =>
        new Promise((r) => {
          server.closeAllConnections?.();
          server.close(r);
        });
      resolve(fake);
    });
  });
}

// The accounts service (HTTPS, throwaway CA) and the stand-in browser. The
// test sets `accounts.next` to what the next sign-in gets:
//   { token: {…} }            the authorization succeeds and /api/token answers it
//   { status, body }          /api/token refuses
//   { deny: true }            the person refuses: the redirect carries error=access_denied
//   { hold: true }            the browser never comes back (the sign-in waits)
// With `accounts.registered` set to { clientId, redirectUris }, the service
// checks the application as Spotify does: an unknown client id or redirect
// address stops the browser on Spotify's error page ("INVALID_CLIENT: Invalid
// client", "INVALID_CLIENT: Invalid redirect URI"; nothing comes back to the
// app), and the token endpoint refuses another client id with 400
// {"error":"invalid_client","error_description":"Invalid client"}.
// `accounts.tokenForms` are the token requests' form fields.
export async function startFakeAccounts(dirs) {
  makeCertificates(dirs.root);

  const accounts = { next: null, opened: [], registered: null, tokenForms: [] };
  const server = https.createServer(
    {
      key: await readFile(path.join(dirs.root, 'server.key')),
      cert: await readFile(path.join(dirs.root, 'server.pem')),
    },
    (request, response) => {
      const url = new URL(request.url, 'https://127.0.0.1');
      const plan = accounts.next ?? {};
      if (url.pathname === '/authorize') {
        accounts.opened.push(url.href);
        const refused = unregistered(url.searchParams);
        if (refused) {
          response
            .writeHead(400, { 'Content-Type': 'text/plain' })
            .end(`INVALID_CLIENT: ${refused}`);
          return;
        }
        // A person takes a moment in the browser; tests look at the page meanwhile.
        setTimeout(() => authorize(url, plan, response), plan.delay ?? 800);
        return;
      }
      let form = '';
      request.on('data', (d) => {
        form += d;
      });
      request.on('end', () => {
        const fields = new URLSearchParams(form);
        accounts.tokenForms.push(Object.fromEntries(fields));
        if (accounts.registered && fields.get('client_id') !== accounts.registered.clientId) {
          response
            .writeHead(400, { 'Content-Type': 'application/json' })
            .end(JSON.stringify({ error: 'invalid_client', error_description: 'Invalid client' }));
        } else if (plan.token) {
          response
            .writeHead(200, { 'Content-Type': 'application/json' })
            .end(JSON.stringify(plan.token));
        } else {
          response
            .writeHead(plan.status ?? 400, { 'Content-Type': 'application/json' })
            .end(JSON.stringify(plan.body ?? { error: 'invalid_grant' }));
        }
      });
    },
  );
  // Spotify's refusal of the authorize request, or null.
  function unregistered(params) {
    const app = accounts.registered;
    if (!app) return null;
    if (params.get('client_id') !== app.clientId) return 'Invalid client';
    if (!app.redirectUris.includes(params.get('redirect_uri'))) return 'Invalid redirect URI';
    return null;
  }
  function authorize(url, plan, response) {
    if (plan.hold) {
      response.writeHead(200, { 'Content-Type': 'text/plain' }).end('waiting for the person');
      return;
    }
    const state = url.searchParams.get('state');
    const query = plan.deny
      ? `error=access_denied&state=${state}`
      : `code=fake-code&state=${state}`;
    response.writeHead(302, { Location: `${url.searchParams.get('redirect_uri')}?${query}` }).end();
  }
  await new Promise((r) => server.listen(0, '127.0.0.1', r));

  // The browser: a small node script that requests the URL it is given with
  // the test CA, and follows one redirect to the loopback listener.
  const browser = path.join(dirs.root, 'browser.mjs');
  await writeFile(
    browser,
    `#!/usr/bin/env node
import https from 'node:https';
import http from 'node:http';
import { readFileSync } from 'node:fs';
const ca = readFileSync(${JSON.stringify(path.join(dirs.root, 'ca.pem'))});
const get = (url, options) => new Promise((resolve, reject) => {
  (url.startsWith('https:') ? https : http).get(url, options, (r) => { r.resume(); r.on('end', () => resolve(r)); }).on('error', reject);
});
const first = await get(process.argv[2], { ca });
if (first.statusCode === 302) {
  for (let i = 0; i < 50; i += 1) {
    // Only a listener that is not up yet is worth another try; an answer cut
    // short is the app's answer and must not reach a later sign-in.
    try { await get(first.headers.location, {}); break; } catch (error) {
      if (error.code !== 'ECONNREFUSED') break;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}
`,
  );
  await chmod(browser, 0o755);
  await registerStandInBrowser(dirs, browser);

  accounts.url = `https://127.0.0.1:${server.address().port}`;
  accounts.env = {
    CORVANE_SPOTIFY_ACCOUNTS_URL: accounts.url,
    SSL_CERT_FILE: path.join(dirs.root, 'ca.pem'),
  };
  accounts.close = () =>
    new Promise((r) => {
      server.closeAllConnections?.();
      server.close(r);
    });
  return accounts;
}

// The account's playback as the poll last saw it: the active device
// ({ id, name, type }) and the playing context's URI. Owns the poll (see
// poller.js) and announces every change of what it saw; the bar's part of an
// answer goes to `onPlaying(body)` (the controls own the bar).
import { createAnnouncer } from '../ground/announcer.js';
import { createPoller } from './poller.js';
import { rememberDevice } from './devices.js';

// How long after a control the poll asks again, so the bar shows its effect.
const AFTER_CONTROL_MS = 800;
const NOTHING = Object.freeze({ device: null, contextUri: null });

// Refusals that the person must act on are shown once; the rest are logged.
const TOLD = new Set(['premium', 'unregistered', 'expired', 'quota']);

export function createPlayback({ env, api, notifier, onPlaying }) {
  const { subscribe, announce } = createAnnouncer();
  let playback = NOTHING;
  const set = (next) => {
    playback = next;
    announce();
  };

  const poller = createPoller({
    clock: env.clock,
    visibility: env.visibility,
    console: env.console,
    request: () => api.request('GET', '/v1/me/player', { contentType: false }),
    onAnswer,
  });

  function onAnswer(answer) {
    if (answer.status === 204) {
      set(NOTHING);
      env.console.log('No content playing');
      return;
    }
    if (answer.status === 0) {
      env.console.error('Error fetching playback:', String(answer.error?.message ?? answer.error));
      return;
    }
    if (answer.kind === null) {
      set(playbackOf(answer.body));
      const deviceId = answer.body?.device?.id;
      if (answer.body?.item && typeof deviceId === 'string') rememberDevice(env.storage, deviceId);
      onPlaying(answer.body);
      return;
    }
    if (TOLD.has(answer.kind)) notifier.show(answer.kind, answer.body);
    else if (answer.kind !== 'rateLimited')
      env.console.error('Error fetching playback:', `HTTP ${answer.status}`);
  }

  return {
    subscribe,
    get playback() {
      return playback;
    },
    start: () => poller.start(),
    // Signed out: no poll, and nothing known of the account's playback.
    stop() {
      poller.stop();
      set(NOTHING);
    },
    // Before a control goes out: answers to polls already sent describe the
    // playback before it and are dropped.
    markLocalChange: () => poller.markLocalChange(),
    // After a control took effect: the same, and a poll soon to show it.
    confirmSoon() {
      poller.markLocalChange();
      poller.pollSoon(AFTER_CONTROL_MS);
    },
    // A context the page started itself, shown before the poll confirms it.
    startedContext(uri) {
      set({ ...playback, contextUri: uri });
    },
  };
}

// The active device and the context of a GET /v1/me/player answer.
function playbackOf(body) {
  const device = body?.device;
  return {
    device:
      device && typeof device === 'object' && typeof device.id === 'string'
        ? { id: device.id, name: device.name ?? '', type: device.type ?? '' }
        : null,
    contextUri: typeof body?.context?.uri === 'string' ? body.context.uri : null,
  };
}

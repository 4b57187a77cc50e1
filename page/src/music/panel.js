// The music panel: the Spotify session, the playlist browser, the device
// picker and the player bar, as one object of state and operations with no
// view code. The views read `panel.state` and call the handlers; every change
// is announced to the subscribers, which redraw.
//
// Everything outside the page's own logic comes in through `env`, so tests
// can run the panel with a fake clock, a fake fetch and fake storage. What the
// person is told goes through `env.tell(text, { background })`, the window's
// notes (shell/notes.js): never a box that stops a running timer.
import { createSession } from './session.js';
import { createWebApi } from './webApi.js';
import { MESSAGES, createNotifier, refusalText } from './refusals.js';
import {
  INITIAL_BAR,
  advance,
  applyPollState,
  applySdkState,
  nextShuffleMode,
  sliderNumber,
  withShuffleMode,
} from './bar.js';
import { createPoller } from './poller.js';
import { createProgressTick } from './progress.js';
import { createSdkPlayer } from './sdk.js';
import {
  aimedAt,
  deviceChoices,
  forgetDevice,
  isThisComputer,
  rememberDevice,
  rememberedDevice,
} from './devices.js';
import { PAGE_LIMIT, playBody, playlistEntries, readPages, trackEntries } from './playlists.js';

export const ALERT_PLAY_FAILED = 'Error al reproducir la cancion';
export const TRACKS_FORBIDDEN =
  'Spotify solo deja ver las canciones de las listas propias o en las que colabora. Esta lista se puede ' +
  'reproducir desde el principio.';
export const ALERT_BAD_API_URL =
  'La dirección de la Web API de Spotify configurada en CORVANE_SPOTIFY_API_URL no es una dirección http(s) ' +
  'válida, así que el panel de música no puede hablar con Spotify. Corríjala o quite la variable.';
const HOLD_MS = 2000;
// How long after a control the poll asks again, so the bar shows its effect.
const AFTER_CONTROL_MS = 800;

const INITIAL_BROWSER = Object.freeze({
  playlistsOpen: false,
  playlists: [],
  playlistsNote: null,
  selected: '',
  tracksOpen: false,
  tracksOf: '', // the playlist the tracks below belong to
  tracks: [],
  tracksState: 'idle', // idle | loading | ready | forbidden | failed
  tracksNote: null,
});

const INITIAL_DEVICES = Object.freeze({
  open: false,
  loading: false,
  list: [],
  note: null,
  pending: null,
});

import { succeeded } from './refusals.js';

export function createMusicPanel({ env, setToken: setRootToken, setSettings }) {
  const listeners = new Set();
  const state = {
    token: null,
    loginWaiting: false,
    consentedAt: null, // the kept sign-in's consent date (ms), or null
    browser: INITIAL_BROWSER,
    devices: INITIAL_DEVICES,
    bar: INITIAL_BAR,
    // The account's playback as the poll last saw it: the active device
    // ({ id, name, type }) and the playing context's URI.
    playback: { device: null, contextUri: null },
  };
  const volumeListeners = new Set();
  let playlistsRun = 0;
  // While a person moves a slider, nothing else moves it under the pointer:
  // a poll answer or a tick would jump the thumb back, and the browser then
  // sends no change event at release. A hold ends at release, or HOLD_MS
  // after the last move if the release never comes.
  const holds = { seek: 0, volume: 0 };
  const held = (what) => env.clock.now() < holds[what];
  const keepHeld = (bar) => {
    let next = bar;
    if (held('seek')) next = { ...next, position: state.bar.position };
    if (held('volume')) next = { ...next, volume: state.bar.volume };
    return next;
  };
  let toldBadApi = false;
  let tracksRun = 0;
  // The soundtrack's commands that may wait in the device picker: a start
  // for a routine that is no longer running must not run there later.
  const soundtrackRequests = new WeakSet();

  const emit = () => {
    for (const listener of listeners) listener();
  };
  const setBrowser = (patch) => {
    state.browser = { ...state.browser, ...patch };
    emit();
  };
  const setDevices = (patch) => {
    state.devices = { ...state.devices, ...patch };
    emit();
  };
  const setBar = (bar) => {
    if (bar === state.bar) return;
    state.bar = bar;
    progress.sync(bar, Boolean(state.token));
    emit();
  };

  const api = createWebApi({
    baseUrl: env.settings.spotifyApiUrl,
    fetch: env.fetch,
    getToken: () => state.token,
    onUnauthorized: () => (state.token ? session.refreshNow() : Promise.resolve(null)),
  });
  const notifier = createNotifier(env.tell);
  const progress = createProgressTick({
    clock: env.clock,
    onTick: () => {
      if (!held('seek')) setBar(advance(state.bar));
    },
  });

  const poller = createPoller({
    clock: env.clock,
    visibility: env.visibility,
    console: env.console,
    request: () => api.request('GET', '/v1/me/player', { contentType: false }),
    onAnswer: handlePollAnswer,
  });

  const sdk = createSdkPlayer({
    window: env.window,
    document: env.document,
    navigator: env.navigator,
    sdkUrl: env.settings.spotifySdkUrl,
    getToken: () => state.token,
    console: env.console,
    onReady: (deviceId) => {
      api.request('PUT', '/v1/me/player', { body: { device_ids: [deviceId], play: true } });
    },
    onState: (sdkState, player) => {
      setBar(keepHeld(applySdkState(state.bar, sdkState)));
      Promise.resolve(player.getCurrentState())
        .then((current) => setBar({ ...state.bar, known: Boolean(current) }))
        .catch((error) => env.console.log('Spotify player state unavailable:', String(error)));
    },
    onAccountError: () => notifier.show('premium'),
  });

  // The root state's token, mirrored here; everything that runs while signed
  // in starts and stops with it.
  function setToken(token) {
    const was = state.token;
    state.token = token || null;
    setRootToken(state.token);
    if (state.token && state.token !== was) {
      notifier.reset();
      if (!api.usable && !toldBadApi) {
        toldBadApi = true;
        env.tell(ALERT_BAD_API_URL, { background: true });
      }
      poller.start();
      sdk.ensure();
    } else if (!state.token) {
      poller.stop();
      sdk.disconnect();
      playlistsRun += 1;
      tracksRun += 1;
      state.browser = { ...state.browser, playlistsOpen: false, tracksOpen: false };
      state.devices = INITIAL_DEVICES;
      state.playback = { device: null, contextUri: null };
    }
    progress.sync(state.bar, Boolean(state.token));
    emit();
  }

  const session = createSession({
    storage: env.storage,
    invoke: env.invoke,
    clientId: env.settings.spotifyClientId,
    now: env.clock.now,
    clock: env.clock,
    alert: env.alert,
    tell: env.tell,
    console: env.console,
    setToken,
    setSettings,
    onChange: () => {
      state.loginWaiting = session.waiting;
      state.consentedAt = session.consentedAt;
      emit();
    },
    // The remembered device is the account's: only the person's sign-out
    // forgets it, not a start-up that finds an hour-old token record.
    onSignedOut: () => forgetDevice(env.storage),
  });

  // --- the poll ---------------------------------------------------------

  function handlePollAnswer(answer) {
    if (answer.status === 204) {
      state.playback = { device: null, contextUri: null };
      env.console.log('No content playing');
      return;
    }
    if (answer.status === 0) {
      env.console.error('Error fetching playback:', String(answer.error?.message ?? answer.error));
      return;
    }
    if (answer.kind === null) {
      state.playback = playbackOf(answer.body);
      const deviceId = answer.body?.device?.id;
      if (answer.body?.item && typeof deviceId === 'string') rememberDevice(env.storage, deviceId);
      setBar(keepHeld(applyPollState(state.bar, answer.body)));
      return;
    }
    // Refusals that the person must act on are shown once; the rest are logged.
    if (['premium', 'unregistered', 'expired', 'quota'].includes(answer.kind))
      notifier.show(answer.kind, answer.body);
    else if (answer.kind !== 'rateLimited')
      env.console.error('Error fetching playback:', `HTTP ${answer.status}`);
  }

  // --- commands to the account's playback --------------------------------

  // Sends one command. With no active device it is sent again once, aimed at
  // the remembered device; if that fails too, the device picker opens (unless
  // `picker` is false) and runs the command on the device the person picks.
  // Every other refusal is shown, unless `notify` is false. Answers the last
  // answer.
  async function command(request, { badRequest = null, picker = true, notify = true } = {}) {
    let answer = await api.request(request.method, request.path, request);
    if (answer.kind === 'noDevice') {
      const remembered = rememberedDevice(env.storage);
      if (remembered) {
        answer = await api.request(request.method, request.path, aimedAt(request, remembered));
        // Spotify answers "Device not found" for an id it no longer knows.
        if (answer.status === 404) {
          forgetDevice(env.storage);
          answer = { ...answer, kind: 'noDevice' };
        }
      }
      if (answer.kind === 'noDevice') {
        if (picker) openDevices(request);
        return answer;
      }
    }
    if (!succeeded(answer) && notify) {
      if (answer.kind === 'badRequest' && badRequest) env.tell(badRequest);
      else notifier.show(answer.kind, answer.body, { always: true });
    }
    return answer;
  }

  async function control(request, { after, ...options } = {}) {
    poller.markLocalChange();
    const answer = await command(request, options);
    if (succeeded(answer)) {
      poller.markLocalChange();
      after?.();
      poller.pollSoon(AFTER_CONTROL_MS);
    }
    return answer;
  }

  const player = () => (sdk.playable ? sdk.player : null);

  // What a command of the routine's soundtrack changed, shown at once (the
  // poll confirms it later).
  function afterSoundtrack(request) {
    if (request.path === '/v1/me/player/volume') {
      if (!held('volume')) setBar({ ...state.bar, volume: Number(request.query.volume_percent) });
    } else if (request.path === '/v1/me/player/pause') {
      setBar({ ...state.bar, paused: true });
    } else if (request.path === '/v1/me/player/play') {
      if (request.body?.context_uri)
        state.playback = { ...state.playback, contextUri: request.body.context_uri };
      setBar({ ...state.bar, paused: false });
    }
  }

  // --- device picker -----------------------------------------------------

  async function openDevices(pending = null) {
    state.browser = { ...state.browser, playlistsOpen: false, tracksOpen: false };
    setSettings(false);
    setDevices({ open: true, loading: true, list: [], note: null, pending });
    const answer = await api.request('GET', '/v1/me/player/devices');
    if (!state.devices.open) return;
    if (!succeeded(answer)) {
      setDevices({ loading: false, note: refusalText(answer.kind, answer.body) });
      return;
    }
    const list = deviceChoices(answer.body, rememberedDevice(env.storage));
    setDevices({ loading: false, list, note: list.length === 0 ? MESSAGES.noDevice : null });
  }

  // --- playlists ---------------------------------------------------------

  function loadPlaylists() {
    const run = ++playlistsRun;
    let pages = 0;
    readPages({
      first: () => api.request('GET', '/v1/me/playlists', { query: { limit: PAGE_LIMIT } }),
      follow: (next) => api.follow(next),
      isCurrent: () => run === playlistsRun,
      onPage: (body, index) => {
        pages += 1;
        const entries = playlistEntries(body.items);
        setBrowser({
          playlists: index === 0 ? entries : [...state.browser.playlists, ...entries],
          playlistsNote: null,
        });
      },
    }).then((failure) => {
      if (!failure || run !== playlistsRun) return;
      // A refused first page empties the list; a connection failure keeps it.
      const patch = { playlistsNote: refusalText(failure.kind, failure.body) };
      if (failure.status !== 0 && pages === 0) patch.playlists = [];
      setBrowser(patch);
    });
  }

  function loadTracks(id) {
    const run = ++tracksRun;
    let pages = 0;
    readPages({
      first: () =>
        api.request('GET', `/v1/playlists/${encodeURIComponent(id)}/items`, {
          query: { limit: PAGE_LIMIT },
        }),
      follow: (next) => api.follow(next),
      isCurrent: () => run === tracksRun,
      onPage: (body, index) => {
        pages += 1;
        const entries = trackEntries(body.items);
        setBrowser({
          tracks: index === 0 ? entries : [...state.browser.tracks, ...entries],
          tracksState: 'ready',
        });
      },
    }).then((failure) => {
      if (!failure || run !== tracksRun) return;
      if (pages > 0) {
        setBrowser({ tracksNote: refusalText(failure.kind, failure.body) });
      } else if (failure.kind === 'forbidden') {
        setBrowser({ tracksState: 'forbidden', tracksNote: TRACKS_FORBIDDEN });
      } else {
        setBrowser({ tracksState: 'failed', tracksNote: refusalText(failure.kind, failure.body) });
      }
    });
  }

  async function play(body) {
    const answer = await control(
      { method: 'PUT', path: '/v1/me/player/play', body },
      { badRequest: ALERT_PLAY_FAILED },
    );
    // Only a request that never got an answer leaves the list open.
    if (answer.status !== 0) setBrowser({ tracksOpen: false });
    return answer;
  }

  // --- the routine's soundtrack ----------------------------------------------

  // What the soundtrack's rules need to know of the account's playback.
  function soundtrackView() {
    const { device, contextUri } = state.playback;
    return {
      signedIn: Boolean(state.token),
      volume: state.bar.volume,
      deviceId: device?.id ?? null,
      onThisComputer: isThisComputer(device, {
        ownDeviceId: sdk.deviceId,
        hostName: env.settings.hostName,
      }),
      contextUri,
      playing: state.bar.known && !state.bar.paused,
    };
  }

  // A command of the soundtrack: the refusal is answered, not shown (the
  // soundtrack tells it beside the timer); the device picker opens only when
  // `picker` is set.
  function soundtrackCommand(request, { picker = false } = {}) {
    if (picker) soundtrackRequests.add(request);
    return control(request, { picker, notify: false, after: () => afterSoundtrack(request) });
  }

  // The run that asked for its music stopped (Pause, Reset, the end): a
  // start of the soundtrack still waiting in the device picker is dropped
  // with the picker, so choosing a device later starts nothing.
  function dropSoundtrackStart() {
    const { pending } = state.devices;
    if (pending && soundtrackRequests.has(pending)) setDevices({ open: false, pending: null });
  }

  // --- the operations the views call --------------------------------------

  const panel = {
    state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    soundtrackView,
    soundtrackCommand,
    dropSoundtrackStart,
    // `listener()` runs when the person sets the volume with the slider.
    onUserVolume(listener) {
      volumeListeners.add(listener);
      return () => volumeListeners.delete(listener);
    },
    // Reads the account's playlists into the browser's list without opening it.
    loadPlaylists() {
      if (state.token) loadPlaylists();
    },

    restoreToken: session.restoreToken,
    handleSpotifyLogin: session.handleSpotifyLogin,
    handleSpotifyLogout: session.handleSpotifyLogout,
    handleCancelLogin: session.handleCancelLogin,

    // The gear flips the menu and closes every list.
    handleGear() {
      setSettings((open) => !open);
      state.browser = { ...state.browser, playlistsOpen: false, tracksOpen: false };
      setDevices({ open: false, pending: null });
    },

    handlePlaylistsToggle() {
      setSettings(false);
      state.devices = { ...state.devices, open: false, pending: null };
      setBrowser({ playlistsOpen: !state.browser.playlistsOpen, tracksOpen: false });
      loadPlaylists();
    },

    // The tracks list starts empty with a loading line; only the answer for
    // the playlist still selected is shown.
    handleOpenPlaylist(id) {
      setBrowser({
        playlistsOpen: false,
        tracksOpen: true,
        selected: id,
        tracksOf: id,
        tracks: [],
        tracksState: 'loading',
        tracksNote: null,
      });
      loadTracks(id);
    },

    handleBack() {
      tracksRun += 1;
      setBrowser({ playlistsOpen: true, tracksOpen: false });
    },

    handlePlayTrack(track) {
      const { tracksOf } = state.browser;
      if (!tracksOf) return Promise.resolve(null);
      return play(playBody(tracksOf, track));
    },

    handlePlayFromStart() {
      const { tracksOf } = state.browser;
      if (!tracksOf) return Promise.resolve(null);
      return play(playBody(tracksOf, null));
    },

    handleDevicesToggle() {
      if (state.devices.open) setDevices({ open: false, pending: null });
      else openDevices(null);
    },

    // Moves playback to the chosen device (and remembers it). A command that
    // found no device then runs there.
    async handleChooseDevice(id) {
      const pending = state.devices.pending;
      const answer = await api.request('PUT', '/v1/me/player', {
        body: { device_ids: [id], play: !pending },
      });
      // The waiting command may have been dropped while the move was on its
      // way (its routine paused, reset or ended): then it is not run.
      const stillPending = pending !== null && state.devices.pending === pending;
      if (!succeeded(answer)) {
        setDevices({ note: refusalText(answer.kind, answer.body) });
        return answer;
      }
      rememberDevice(env.storage, id);
      setDevices({ open: false, pending: null });
      if (stillPending) {
        const again = await api.request(pending.method, pending.path, aimedAt(pending, id));
        if (!succeeded(again)) notifier.show(again.kind, again.body, { always: true });
      }
      poller.markLocalChange();
      poller.pollSoon(AFTER_CONTROL_MS);
      return answer;
    },

    handlePrevious() {
      const p = player();
      if (p) return p.previousTrack();
      return control({ method: 'POST', path: '/v1/me/player/previous' });
    },

    handleTogglePlay() {
      const p = player();
      if (p) return p.togglePlay();
      const resume = state.bar.paused;
      return control(
        { method: 'PUT', path: resume ? '/v1/me/player/play' : '/v1/me/player/pause' },
        { after: () => setBar({ ...state.bar, paused: !resume }) },
      );
    },

    handleNext() {
      const p = player();
      if (p) return p.nextTrack();
      return control({ method: 'POST', path: '/v1/me/player/next' });
    },

    // Moving the seek slider shows the position at once; the account's
    // device is asked to seek when the slider is let go.
    handleSeekInput(text) {
      holds.seek = env.clock.now() + HOLD_MS;
      const value = sliderNumber(text);
      if (value === null) return;
      setBar({ ...state.bar, position: value });
      player()?.seek(value);
    },
    handleSeekCommit(text) {
      holds.seek = 0;
      const value = sliderNumber(text);
      if (value === null || player()) return null;
      return control({ method: 'PUT', path: '/v1/me/player/seek', query: { position_ms: value } });
    },

    handleVolumeInput(text) {
      holds.volume = env.clock.now() + HOLD_MS;
      const value = sliderNumber(text);
      if (value === null) return;
      setBar({ ...state.bar, volume: value });
      player()?.setVolume(value / 100);
    },
    handleVolumeCommit(text) {
      holds.volume = 0;
      for (const listener of volumeListeners) listener();
      const value = sliderNumber(text);
      if (value === null || player()) return null;
      return control({
        method: 'PUT',
        path: '/v1/me/player/volume',
        query: { volume_percent: value },
      });
    },

    // Shows the new mode at once; a refused request puts the old one back.
    async handleShuffle() {
      const before = state.bar.shuffleMode;
      const mode = nextShuffleMode(before);
      setBar(withShuffleMode(state.bar, mode));
      const answer = await control({
        method: 'PUT',
        path: '/v1/me/player/shuffle',
        query: { state: mode !== 0 },
      });
      if (!succeeded(answer) && state.bar.shuffleMode === mode)
        setBar(withShuffleMode(state.bar, before));
      return answer;
    },
  };
  return panel;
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

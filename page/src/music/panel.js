// The music panel: the Spotify session, the playback poll, the player bar's
// controls, the playlist browser and the device picker, wired together, with
// no view code. Each piece of state has one owner that changes it and
// announces every change itself (ground/announcer.js):
//
//   owner                  state                          file
//   panel.session          token, waiting sign-in,        session.js
//                          consent date
//   panel.playback         the account's active device    playback.js (the poll)
//                          and playing context
//   panel.controls         the bar: track, position,      controls.js (and the
//                          volume, paused, shuffle        SDK player, the tick)
//   panel.browser          playlists and tracks lists     browser.js
//   panel.picker           "Dispositivos", the command    picker.js
//                          waiting for a device
//   panel.setup            the Spotify application and    setup/setup.js
//                          its set-up dialog
//
// commands.js (commands to the playback) and soundtrackMusic.js (the
// routine's soundtrack's view and commands) own no state. The views redraw
// through useSubscription from the owners they draw: PlayerBar from the
// session and the controls, SettingsBlock from the session, the browser and
// the picker; `panel.subscribe` hears every owner and `panel.state` reads
// them all (for views and tests that want the whole panel). The settings
// menu's open flag is the page root's (`setSettings`).
//
// Everything outside the page's own logic comes in through `env`, so tests
// can run the panel with a fake clock, a fake fetch and fake storage. What the
// person is told goes through `env.tell(text, { background })`, the window's
// notes (ground/notes.js): never a box that stops a running timer.
import { createSession } from './session.js';
import { createWebApi } from './webApi.js';
import { createRefusalTeller } from './refusals.js';
import { forgetDevice } from './devices.js';
import { createPlayback } from './playback.js';
import { createCommands } from './commands.js';
import { createControls } from './controls.js';
import { createPlaylistBrowser } from './browser.js';
import { createDevicePicker } from './picker.js';
import { createSoundtrackMusic } from './soundtrackMusic.js';
import { createSpotifySetup } from './setup/setup.js';
import { t } from '../ground/i18n.js';

export { ALERT_PLAY_FAILED, TRACKS_FORBIDDEN } from './browser.js';
export const ALERT_BAD_API_URL = t(
  'La dirección de la Web API de Spotify configurada en CORVANE_SPOTIFY_API_URL no es una dirección http(s) ' +
    'válida, así que el panel de música no puede hablar con Spotify. Corríjala o quite la variable.',
);

export function createMusicPanel({ env, setSettings }) {
  // The set-up dialog hears the refusals that mean the application is set up
  // wrong; one from the background while a routine runs stays a note, so no
  // dialog covers the timer's controls mid-run.
  let setup = null;
  const notifier = createRefusalTeller(env.tell, (kind, { background }) => {
    if (background && env.runGoing?.()) return;
    setup?.takeRefusal(kind);
  });
  const api = createWebApi({
    baseUrl: env.settings.spotifyApiUrl,
    fetch: env.fetch,
    getToken: () => session.token,
    onUnauthorized: () => (session.token ? session.refreshNow() : Promise.resolve(null)),
  });
  const playback = createPlayback({
    env,
    api,
    notifier,
    onPlaying: (body) => controls.showPolled(body),
  });
  const { control } = createCommands({
    api,
    storage: env.storage,
    notifier,
    tell: env.tell,
    playback,
    openPicker: (request) => picker.open(request),
  });
  const controls = createControls({
    env,
    api,
    control,
    notifier,
    getToken: () => session.token,
  });
  const browser = createPlaylistBrowser({ api, control });
  const picker = createDevicePicker({
    api,
    storage: env.storage,
    notifier,
    closeOthers: () => {
      browser.closeLists();
      setSettings(false);
    },
    confirmSoon: () => playback.confirmSoon(),
  });
  let toldBadApi = false;

  // Everything that runs while signed in starts and stops with the token.
  function onToken(token, previous) {
    if (token && token !== previous) {
      notifier.reset();
      if (!api.usable && !toldBadApi) {
        toldBadApi = true;
        env.tell(ALERT_BAD_API_URL, { background: true });
      }
      playback.start();
      controls.connect();
    } else if (!token) {
      playback.stop();
      controls.disconnect();
      browser.signedOut();
      picker.reset();
    }
    controls.syncProgress();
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
    setToken: onToken,
    setSettings,
    // The remembered device is the account's: only the person's sign-out
    // forgets it, not a start-up that finds an hour-old token record.
    onSignedOut: () => forgetDevice(env.storage),
    onSetup: (error) => setup?.takeLoginProblem(error) ?? false,
  });
  setup = createSpotifySetup({
    invoke: env.invoke,
    session,
    app: env.settings.spotifyApp,
    clock: env.clock,
    say: env.say ?? (() => {}),
    tell: env.tell,
    copyText: env.copyText,
  });

  const owners = [session, playback, controls, browser, picker];
  const state = readThrough({
    token: () => session.token,
    loginWaiting: () => session.waiting,
    consentedAt: () => session.consentedAt,
    playback: () => playback.playback,
    bar: () => controls.bar,
    browser: () => browser.state,
    devices: () => picker.state,
  });

  return {
    session,
    playback,
    controls,
    browser,
    picker,
    setup,
    state,
    subscribe(listener) {
      const ends = owners.map((owner) => owner.subscribe(listener));
      return () => {
        for (const end of ends) end();
      };
    },

    ...createSoundtrackMusic({
      session,
      playback,
      controls,
      picker,
      control,
      hostName: env.settings.hostName,
    }),
    onUserVolume: controls.onUserVolume,
    // Reads the account's playlists into the browser's list without opening it.
    loadPlaylists() {
      if (session.token) browser.loadPlaylists();
    },

    restoreToken: session.restoreToken,
    handleSpotifyLogin: session.handleSpotifyLogin,
    handleSpotifyLogout: session.handleSpotifyLogout,
    handleCancelLogin: session.handleCancelLogin,
    // "Cambiar la aplicación de Spotify".
    handleSetup() {
      setSettings(false);
      setup.show();
    },

    // The gear flips the menu and closes every list.
    handleGear() {
      setSettings((open) => !open);
      browser.closeLists();
      picker.close();
    },
    handlePlaylistsToggle() {
      setSettings(false);
      picker.close();
      browser.toggle();
    },
    handleOpenPlaylist: browser.open,
    handleBack: browser.back,
    handlePlayTrack: (track) => browser.playFrom(track),
    handlePlayFromStart: () => browser.playFrom(null),
    handleDevicesToggle: picker.toggle,
    handleChooseDevice: picker.choose,

    handlePrevious: controls.handlePrevious,
    handleTogglePlay: controls.handleTogglePlay,
    handleNext: controls.handleNext,
    handleSeekInput: controls.handleSeekInput,
    handleSeekCommit: controls.handleSeekCommit,
    handleVolumeInput: controls.handleVolumeInput,
    handleVolumeCommit: controls.handleVolumeCommit,
    handleShuffle: controls.handleShuffle,
  };
}

// A frozen object whose fields read their owners afresh: `reads` maps each
// field to the function that reads it.
function readThrough(reads) {
  const fields = Object.entries(reads).map(([name, get]) => [name, { get, enumerable: true }]);
  return Object.freeze(Object.defineProperties({}, Object.fromEntries(fields)));
}

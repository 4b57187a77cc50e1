// The player bar's state and its controls: the bar's values (bar.js), owned
// and announced here, the 1 s progress tick, the page's own SDK player, and
// the previous/play/next buttons, the sliders and shuffle. With a playable
// SDK player the buttons act on it; otherwise they are Web API commands to
// the account's active device (`control`, commands.js).
import { createAnnouncer } from '../ground/announcer.js';
import {
  INITIAL_BAR,
  advance,
  applyPollState,
  applySdkState,
  nextShuffleMode,
  sliderNumber,
  withShuffleMode,
} from './bar.js';
import { createProgressTick } from './progress.js';
import { createSdkPlayer } from './sdk.js';
import { succeeded } from './refusals.js';

const HOLD_MS = 2000;

export function createControls({ env, api, control, notifier, getToken }) {
  const { subscribe, announce } = createAnnouncer();
  // Told when the person sets the volume with the slider.
  const userVolume = createAnnouncer();
  let bar = INITIAL_BAR;

  // While a person moves a slider, nothing else moves it under the pointer:
  // a poll answer or a tick would jump the thumb back, and the browser then
  // sends no change event at release. A hold ends at release, or HOLD_MS
  // after the last move if the release never comes. Keyed by the bar's field.
  const holds = { position: 0, volume: 0 };
  const held = (field) => env.clock.now() < holds[field];
  const keepHeld = (next) => {
    let kept = next;
    for (const field of Object.keys(holds))
      if (held(field)) kept = { ...kept, [field]: bar[field] };
    return kept;
  };

  const syncProgress = () => progress.sync(bar, Boolean(getToken()));
  const setBar = (next) => {
    if (next === bar) return;
    bar = next;
    syncProgress();
    announce();
  };
  const progress = createProgressTick({
    clock: env.clock,
    onTick: () => {
      if (!held('position')) setBar(advance(bar));
    },
  });

  const sdk = createSdkPlayer({
    window: env.window,
    document: env.document,
    navigator: env.navigator,
    sdkUrl: env.settings.spotifySdkUrl,
    getToken,
    console: env.console,
    onReady: (deviceId) => {
      api.request('PUT', '/v1/me/player', { body: { device_ids: [deviceId], play: true } });
    },
    onState: (sdkState, player) => {
      setBar(keepHeld(applySdkState(bar, sdkState)));
      Promise.resolve(player.getCurrentState())
        .then((current) => setBar({ ...bar, known: Boolean(current) }))
        .catch((error) => env.console.log('Spotify player state unavailable:', String(error)));
    },
    onAccountError: () => notifier.show('premium'),
  });
  const player = () => (sdk.playable ? sdk.player : null);
  const showPaused = (paused) => setBar({ ...bar, paused });

  // Moving a slider shows its value at once and holds it; answers the value,
  // or null when the slider gave no number.
  function slide(field, text) {
    holds[field] = env.clock.now() + HOLD_MS;
    const value = sliderNumber(text);
    if (value !== null) setBar({ ...bar, [field]: value });
    return value;
  }
  // Letting a slider go ends its hold; without a playable SDK player the
  // account's device is asked for `request(value)`.
  function release(field, text, request) {
    holds[field] = 0;
    const value = sliderNumber(text);
    if (value === null || player()) return null;
    return control(request(value));
  }

  return {
    subscribe,
    get bar() {
      return bar;
    },
    // The SDK player's device id once it can play here, or null.
    get ownDeviceId() {
      return sdk.deviceId;
    },
    onUserVolume: userVolume.subscribe,

    // Signed in and out: the SDK player connects and disconnects, and the
    // tick runs only while signed in.
    connect: () => sdk.ensure(),
    disconnect: () => sdk.disconnect(),
    syncProgress,

    // What others learned of the playback, shown on the bar.
    showPolled: (body) => setBar(keepHeld(applyPollState(bar, body))),
    showPaused,
    showVolume(volume) {
      if (!held('volume')) setBar({ ...bar, volume });
    },

    handlePrevious() {
      const p = player();
      if (p) return p.previousTrack();
      return control({ method: 'POST', path: '/v1/me/player/previous' });
    },
    handleTogglePlay() {
      const p = player();
      if (p) return p.togglePlay();
      const resume = bar.paused;
      return control(
        { method: 'PUT', path: resume ? '/v1/me/player/play' : '/v1/me/player/pause' },
        { after: () => showPaused(!resume) },
      );
    },
    handleNext() {
      const p = player();
      if (p) return p.nextTrack();
      return control({ method: 'POST', path: '/v1/me/player/next' });
    },

    // The seek slider shows the position at once; the account's device is
    // asked to seek when it is let go.
    handleSeekInput(text) {
      const value = slide('position', text);
      if (value !== null) player()?.seek(value);
    },
    handleSeekCommit: (text) =>
      release('position', text, (value) => ({
        method: 'PUT',
        path: '/v1/me/player/seek',
        query: { position_ms: value },
      })),
    handleVolumeInput(text) {
      const value = slide('volume', text);
      if (value !== null) player()?.setVolume(value / 100);
    },
    handleVolumeCommit(text) {
      holds.volume = 0;
      userVolume.announce();
      return release('volume', text, (value) => ({
        method: 'PUT',
        path: '/v1/me/player/volume',
        query: { volume_percent: value },
      }));
    },

    // Shows the new mode at once; a refused request puts the old one back.
    async handleShuffle() {
      const before = bar.shuffleMode;
      const mode = nextShuffleMode(before);
      setBar(withShuffleMode(bar, mode));
      const answer = await control({
        method: 'PUT',
        path: '/v1/me/player/shuffle',
        query: { state: mode !== 0 },
      });
      if (!succeeded(answer) && bar.shuffleMode === mode) setBar(withShuffleMode(bar, before));
      return answer;
    },
  };
}

// What the routine's soundtrack (soundtrack/driver.js) sees of the music and
// how it commands it: a view of the account's playback for its rules, and
// its commands, whose refusals are answered rather than shown (the
// soundtrack tells them beside the timer). No state of its own beyond which
// waiting commands are the soundtrack's.
import { isThisComputer } from './devices.js';

export function createSoundtrackMusic({ session, playback, controls, picker, control, hostName }) {
  // The soundtrack's commands that may wait in the device picker: a start
  // for a routine that is no longer running must not run there later.
  const requests = new WeakSet();

  // What a command of the soundtrack changed, shown at once (the poll
  // confirms it later).
  function shown(request) {
    if (request.path === '/v1/me/player/volume') {
      controls.showVolume(Number(request.query.volume_percent));
    } else if (request.path === '/v1/me/player/pause') {
      controls.showPaused(true);
    } else if (request.path === '/v1/me/player/play') {
      if (request.body?.context_uri) playback.startedContext(request.body.context_uri);
      controls.showPaused(false);
    }
  }

  return {
    // What the soundtrack's rules need to know of the account's playback.
    soundtrackView() {
      const { device, contextUri } = playback.playback;
      const { bar } = controls;
      return {
        signedIn: Boolean(session.token),
        volume: bar.volume,
        deviceId: device?.id ?? null,
        onThisComputer: isThisComputer(device, { ownDeviceId: controls.ownDeviceId, hostName }),
        contextUri,
        playing: bar.known && !bar.paused,
      };
    },

    // A command of the soundtrack; the device picker opens only when
    // `picker` is set.
    soundtrackCommand(request, { picker: usePicker = false } = {}) {
      if (usePicker) requests.add(request);
      return control(request, { picker: usePicker, notify: false, after: () => shown(request) });
    },

    // The run that asked for its music stopped (Pause, Reset, the end): a
    // start of the soundtrack still waiting in the device picker is dropped
    // with the picker, so choosing a device later starts nothing.
    dropSoundtrackStart() {
      const { pending } = picker.state;
      if (pending && requests.has(pending)) picker.close();
    },
  };
}

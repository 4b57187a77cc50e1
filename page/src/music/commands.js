// Commands to the account's playback, for the bar's controls, the playlist
// browser and the routine's soundtrack. No state of their own: a command
// that finds no active device falls back to the remembered device, then to
// the device picker (`openPicker(request)`, which runs it on the device the
// person picks); the poll is told before and after each control.
import { aimedAt, forgetDevice, rememberedDevice } from './devices.js';
import { succeeded } from './refusals.js';

export function createCommands({ api, storage, notifier, tell, playback, openPicker }) {
  // Sends one command. With no active device it is sent again once, aimed at
  // the remembered device; if that fails too, the device picker opens (unless
  // `picker` is false). Every other refusal is shown, unless `notify` is
  // false; a 400 shows `badRequest` when given. Answers the last answer.
  async function command(request, { badRequest = null, picker = true, notify = true } = {}) {
    let answer = await api.request(request.method, request.path, request);
    if (answer.kind === 'noDevice') {
      const remembered = rememberedDevice(storage);
      if (remembered) {
        answer = await api.request(request.method, request.path, aimedAt(request, remembered));
        // Spotify answers "Device not found" for an id it no longer knows.
        if (answer.status === 404) {
          forgetDevice(storage);
          answer = { ...answer, kind: 'noDevice' };
        }
      }
      if (answer.kind === 'noDevice') {
        if (picker) openPicker(request);
        return answer;
      }
    }
    if (!succeeded(answer) && notify) {
      if (answer.kind === 'badRequest' && badRequest) tell(badRequest);
      else notifier.show(answer.kind, answer.body, { always: true });
    }
    return answer;
  }

  // A command the person (or the soundtrack) gave: `after()` shows its
  // effect at once when it succeeded, and the poll confirms it soon.
  async function control(request, { after, ...options } = {}) {
    playback.markLocalChange();
    const answer = await command(request, options);
    if (succeeded(answer)) {
      after?.();
      playback.confirmSoon();
    }
    return answer;
  }

  return { control };
}

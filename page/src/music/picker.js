// "Dispositivos": the device picker's state (open, loading, the account's
// devices, a note, and the command waiting for a device), owned and
// announced here. A choice moves playback to that device and remembers it;
// a command that found no device then runs there.
import { createAnnouncer } from '../ground/announcer.js';
import { aimedAt, deviceChoices, rememberDevice, rememberedDevice } from './devices.js';
import { MESSAGES, refusalText, succeeded } from './refusals.js';

const CLOSED = Object.freeze({
  open: false,
  loading: false,
  list: [],
  note: null,
  pending: null,
});

// `closeOthers()` closes the menu and the playlist lists when the picker
// opens; `confirmSoon()` has the poll show a move.
export function createDevicePicker({ api, storage, notifier, closeOthers, confirmSoon }) {
  const { subscribe, announce } = createAnnouncer();
  let devices = CLOSED;
  const set = (patch) => {
    devices = { ...devices, ...patch };
    announce();
  };

  async function open(pending = null) {
    closeOthers();
    set({ open: true, loading: true, list: [], note: null, pending });
    const answer = await api.request('GET', '/v1/me/player/devices');
    if (!devices.open) return;
    if (!succeeded(answer)) {
      set({ loading: false, note: refusalText(answer.kind, answer.body) });
      return;
    }
    const list = deviceChoices(answer.body, rememberedDevice(storage));
    set({ loading: false, list, note: list.length === 0 ? MESSAGES.noDevice : null });
  }

  const close = () => set({ open: false, pending: null });

  return {
    subscribe,
    get state() {
      return devices;
    },
    // Opens the picker; `pending` is the command to run on the chosen device.
    open,
    close,
    toggle() {
      if (devices.open) close();
      else open(null);
    },
    // Signed out: closed, and nothing of the account's devices kept.
    reset() {
      devices = CLOSED;
      announce();
    },

    async choose(id) {
      const { pending } = devices;
      const answer = await api.request('PUT', '/v1/me/player', {
        body: { device_ids: [id], play: !pending },
      });
      // The waiting command may have been dropped while the move was on its
      // way (its routine paused, reset or ended): then it is not run.
      const stillPending = pending !== null && devices.pending === pending;
      if (!succeeded(answer)) {
        set({ note: refusalText(answer.kind, answer.body) });
        return answer;
      }
      rememberDevice(storage, id);
      close();
      if (stillPending) {
        const again = await api.request(pending.method, pending.path, aimedAt(pending, id));
        if (!succeeded(again)) notifier.show(again.kind, again.body, { always: true });
      }
      confirmSoon();
      return answer;
    },
  };
}

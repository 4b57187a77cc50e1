// The account's playback devices and the one the page remembers. Spotify
// often leaves an inactive device out of GET /v1/me/player/devices, yet a
// command sent with ?device_id= of a known id still wakes it; so the last
// device chosen here, or last seen playing, is kept in local storage and
// offered even when the list leaves it out.
import { t } from '../ground/i18n.js';

export const DEVICE_KEY = 'spotify_device_id';

export function rememberedDevice(storage) {
  const id = storage.getItem(DEVICE_KEY);
  return typeof id === 'string' && id !== '' ? id : null;
}

export function rememberDevice(storage, id) {
  if (typeof id === 'string' && id !== '' && storage.getItem(DEVICE_KEY) !== id)
    storage.setItem(DEVICE_KEY, id);
}

export function forgetDevice(storage) {
  storage.removeItem(DEVICE_KEY);
}

// The picker's entries from a devices answer: devices with an id, in the
// answer's order, then the remembered one when the answer does not list it.
export function deviceChoices(body, remembered) {
  const devices = Array.isArray(body?.devices) ? body.devices : [];
  const choices = devices
    .filter((d) => d && typeof d.id === 'string' && d.id !== '')
    .map((d) => ({
      id: d.id,
      name: typeof d.name === 'string' && d.name !== '' ? d.name : t('Dispositivo sin nombre'),
      type: typeof d.type === 'string' ? d.type : '',
      active: d.is_active === true,
    }));
  if (remembered && !choices.some((d) => d.id === remembered)) {
    choices.push({ id: remembered, name: t('Último dispositivo usado'), type: '', active: false });
  }
  return choices;
}

// The same request aimed at one device: ?device_id= added to its query.
export function aimedAt(command, deviceId) {
  return { ...command, query: { ...command.query, device_id: deviceId } };
}

// Whether `device` (as GET /v1/me/player reports it) plays on this computer:
// the page's own player, or a Spotify app on this machine, which shows as a
// "Computer" named after the machine's host name.
export function isThisComputer(device, { ownDeviceId = null, hostName = '' } = {}) {
  if (!device || typeof device.id !== 'string' || device.id === '') return false;
  if (ownDeviceId && device.id === ownDeviceId) return true;
  const host = typeof hostName === 'string' ? hostName.trim().toLowerCase() : '';
  if (host === '' || String(device.type ?? '').toLowerCase() !== 'computer') return false;
  const name = typeof device.name === 'string' ? device.name.trim().toLowerCase() : '';
  return name === host || name === host.split('.')[0];
}

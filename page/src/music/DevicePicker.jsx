import { IconDevices } from '../ground/icons/music.jsx';
import { t } from '../ground/i18n.js';

// "Dispositivos": the account's devices; a choice moves playback there.
export function DevicePicker({ devices, onClose, onChoose }) {
  if (!devices.open) return null;
  return (
    <section id="device-option">
      <button
        type="button"
        class="device-close"
        aria-label={t('Cerrar los dispositivos')}
        onClick={onClose}
      >
        X
      </button>
      <p class="music-title">{t('Dispositivos')}</p>
      {devices.pending && (
        <p class="music-note">{t('Ningún dispositivo está activo. Elija dónde reproducir:')}</p>
      )}
      {devices.loading && <p class="music-note">{t('Buscando dispositivos…')}</p>}
      {devices.note && <p class="music-note device-note">{devices.note}</p>}
      {devices.list.map((device) => (
        <button type="button" class="device" key={device.id} onClick={() => onChoose(device.id)}>
          <IconDevices size="21px" />
          {` ${device.active ? t('{name} (activo)', { name: device.name }) : device.name}`}
        </button>
      ))}
    </section>
  );
}

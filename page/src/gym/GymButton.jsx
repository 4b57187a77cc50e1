import { t } from '../ground/i18n.js';

// Opens the gym view; it sits with Rutinas and Registro at the top right.
export function GymButton({ onOpen }) {
  return (
    <button
      type="button"
      id="btn-gym"
      class="btn-gym"
      title={t('Vista de gimnasio, legible de lejos (F11)')}
      aria-keyshortcuts="F11"
      onClick={onOpen}
    >
      {t('Vista gimnasio')}
    </button>
  );
}

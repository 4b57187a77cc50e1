import { t } from '../ground/i18n.js';

// "Rutinas" at the top right: opens the routines dialog (RoutinesDialog.jsx).
export function RoutinesButton({ onOpen }) {
  return (
    <button
      type="button"
      class="btn-routines"
      title={t('Guardar y cargar rutinas')}
      onClick={onOpen}
    >
      {t('Rutinas')}
    </button>
  );
}

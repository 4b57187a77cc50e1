import { useState } from 'preact/hooks';
import { useSubscription } from '../ground/useSubscription.js';
import { t } from '../ground/i18n.js';

// The settings menu's line for the desktop's global shortcuts: closed until
// asked, then the bound shortcuts with the keys the desktop gives them, or
// why this desktop has none.
export function ShortcutsItem({ shortcuts }) {
  const [open, setOpen] = useState(false);
  const { status, reason, shortcuts: bound } = useSubscription(shortcuts, (s) => s.state);
  return (
    <div class="desktop-shortcuts">
      <button type="button" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
        {t('Atajos en todo el escritorio')}
      </button>
      {open && status === 'bound' && (
        <ul>
          {bound.map((s) => (
            <li key={s.id}>
              <span>{s.description}</span>{' '}
              <kbd>{s.trigger === '' ? t('sin tecla asignada') : s.trigger}</kbd>
            </li>
          ))}
        </ul>
      )}
      {open && status === 'unavailable' && (
        <p role="status">{t('No hay atajos globales en este escritorio: {reason}', { reason })}</p>
      )}
      {open && (status === 'starting' || status === 'unknown') && (
        <p role="status">{t('Pidiendo los atajos al escritorio…')}</p>
      )}
    </div>
  );
}

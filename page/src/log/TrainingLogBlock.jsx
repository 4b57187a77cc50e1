import { useEffect, useState } from 'preact/hooks';
import { later } from '../ground/later.js';
import { useSubscription } from '../ground/useSubscription.js';
import { t } from '../ground/i18n.js';

// The log's view comes with the log after the first drawing.
const TrainingLogPanel = later(() => import('./part.js'), 'TrainingLogPanel');

// The buttons at the top right (`before`, then "Registro") and, while open,
// the log's view. `log` is the training log's stand-in (ground/later.js), which
// says when the log (store.js) has come; the view shows once it has.
export function TrainingLogBlock({ log, before }) {
  const [open, setOpen] = useState(false);
  useSubscription(log);

  useEffect(() => {
    if (!open) return undefined;
    const handleKey = (event) => {
      if (event.key === 'Escape') setOpen(false);
    };
    window.addEventListener('keydown', handleKey);
    return () => window.removeEventListener('keydown', handleKey);
  }, [open]);

  return (
    <>
      <div id="top-actions">
        {before}
        <button id="log-open" type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {t('Registro')}
        </button>
      </div>
      {open && log.real && <TrainingLogPanel log={log.real} onClose={() => setOpen(false)} />}
    </>
  );
}

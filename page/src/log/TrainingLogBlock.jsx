import { useEffect, useState } from 'preact/hooks';
import { useSubscription } from '../shell/useSubscription.js';
import { TrainingLogView } from './TrainingLogView.jsx';
import { t } from '../i18n.js';

// The buttons at the top right (`before`, then "Registro") and, while open,
// the log's view.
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
      {open && (
        <TrainingLogView
          records={log.records}
          sessions={log.lastSessions(10)}
          onExport={log.exportCsv}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}

import { useEffect, useReducer, useState } from 'preact/hooks';
import { TrainingLogView } from './TrainingLogView.jsx';

// The "Registro" button at the top right and, while open, the log's view.
export function TrainingLogBlock({ log }) {
  const [open, setOpen] = useState(false);
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => log.subscribe(redraw), [log]);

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
      <button id="log-open" type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        Registro
      </button>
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

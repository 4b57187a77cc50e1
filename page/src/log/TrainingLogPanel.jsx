import { useSubscription } from '../ground/useSubscription.js';
import { TrainingLogView } from './TrainingLogView.jsx';

// The Registro's view of `log` (store.js), redrawn on every change of it.
export function TrainingLogPanel({ log, onClose }) {
  useSubscription(log);
  return (
    <TrainingLogView
      records={log.records}
      sessions={log.lastSessions(10)}
      onExport={log.exportCsv}
      onClose={onClose}
    />
  );
}

// The training log through the native commands: records are appended one
// line at a time; reading takes the whole file and skips damaged lines.
import { lastSessions, makeRecord, parseLog, shouldRecord, toCsv } from './model.js';

export function createTrainingLog({ invoke, console, now = () => Date.now() }) {
  let records = [];
  const listeners = new Set();
  const emit = () => {
    for (const listener of listeners) listener();
  };

  return {
    get records() {
      return records;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    async load() {
      const { records: read, damaged } = parseLog(await invoke('read_training_log'));
      if (damaged.length > 0) {
        console.error(
          `Registro de entrenamiento: se omitieron líneas dañadas (${damaged.join(', ')})`,
        );
      }
      records = read;
      emit();
      return records;
    },

    // Records the run that just ended, if it counts; the in-memory list
    // shows it at once, the file gets it in the background.
    async record(run) {
      if (!shouldRecord(run)) return null;
      const record = makeRecord({ ...run, at: now() });
      records = [...records, record];
      emit();
      try {
        await invoke('append_training_log', { record: JSON.stringify(record) });
      } catch (error) {
        console.error('Registro de entrenamiento: no se pudo guardar', String(error));
      }
      return record;
    },

    // Asks where to save the CSV; answers the path, or null when cancelled.
    exportCsv() {
      return invoke('export_training_log', { csv: toCsv(records) });
    },

    lastSessions: (count) => lastSessions(records, count),
  };
}

// The training log through the native commands: records are appended one
// line at a time; reading takes the whole file and skips damaged lines.
//
// The log is only ever appended to, so a line that cannot be read is skipped
// and stays in the file as it is: nothing the app does later writes over it.
// A single damaged last line is what a crash leaves (console only); other
// damaged lines are told in a note (`tell(text, { title })`). A session shows
// in the Registro only once the file has it; a failed append is told instead.
import { createAnnouncer } from '../ground/announcer.js';
import { lastSessions, makeRecord, parseLog, shouldRecord, toCsv } from './model.js';
import { t, tn } from '../ground/i18n.js';

export const LOG_FILE = 'training-log.jsonl';
const TITLE = t('Registro');

// The number of the last line that holds anything.
function lastLineNumber(text) {
  const lines = (text ?? '').split('\n');
  let last = lines.length;
  while (last > 0 && lines[last - 1].trim() === '') last -= 1;
  return last;
}

export function createTrainingLog({ invoke, console, tell = () => {}, now = () => Date.now() }) {
  let records = [];
  let appending = Promise.resolve(); // appends go out one after another
  const { subscribe, announce } = createAnnouncer();

  return {
    get records() {
      return records;
    },
    subscribe,

    async load() {
      let text;
      try {
        text = await invoke('read_training_log');
      } catch (error) {
        tell(
          t('No se pudo leer el registro de entrenamiento ({error}).', { error: String(error) }),
          {
            title: TITLE,
          },
        );
        throw error;
      }
      const { records: read, damaged } = parseLog(text);
      if (damaged.length > 0) {
        console.error(
          `Registro de entrenamiento: se omitieron líneas dañadas (${damaged.join(', ')})`,
        );
        const cutShort = damaged.length === 1 && damaged[0] === lastLineNumber(text);
        if (!cutShort) {
          tell(
            tn(
              'El registro de entrenamiento tiene una línea que no se puede leer ({lines}): se omite y queda en {file} tal como está.',
              'El registro de entrenamiento tiene {n} líneas que no se pueden leer ({lines}): se omiten y quedan en {file} tal como están.',
              damaged.length,
              { n: damaged.length, lines: damaged.join(', '), file: LOG_FILE },
            ),
            { title: TITLE },
          );
        }
      }
      records = read;
      announce();
      return records;
    },

    // Records the run that just ended, if it counts; it shows in the list once
    // the file has it. Answers the record, or null (not counted, or not kept).
    async record(run) {
      if (!shouldRecord(run)) return null;
      const record = makeRecord({ ...run, at: now() });
      const appended = appending.then(() =>
        invoke('append_training_log', { record: JSON.stringify(record) }),
      );
      appending = appended.catch(() => {});
      try {
        await appended;
      } catch (error) {
        console.error('Registro de entrenamiento: no se pudo guardar', String(error));
        tell(t('No se pudo guardar la sesión en el registro: {error}', { error: String(error) }), {
          title: TITLE,
        });
        return null;
      }
      records = [...records, record];
      announce();
      return record;
    },

    // Asks where to save the CSV; answers the path, or null when cancelled.
    exportCsv() {
      return invoke('export_training_log', { csv: toCsv(records) });
    },

    lastSessions: (count) => lastSessions(records, count),
  };
}

import { useEffect, useState } from 'preact/hooks';
import { invoke } from '../ground/bridge.js';
import { fileName, readDroppedFile, readRoutineFile, routineFileText } from './routineFile.js';
import { t } from '../ground/i18n.js';

const TITLE_NOT_IMPORTED = t('Rutina no importada');

// Routines to and from files. `requests` hands over the files opened with
// Corvane or dropped on the window (openRequests.js); each one read becomes
// `pending` ({ file, routine }), shown in "Rutinas" (`onShow()` opens it)
// until the person adds it (`accept`, through `kept.add`) or lets it go.
// Nothing kept changes before that, and a file that cannot be taken is told
// in a note naming it: a note never stops a run.
export function useRoutineFiles({ kept, requests, onShow, tell }) {
  const [pending, setPending] = useState(null);

  function refuse(file, why) {
    tell(t('No se puede importar «{file}»: {why}', { file, why: String(why) }), {
      title: TITLE_NOT_IMPORTED,
    });
  }

  function take(file, text) {
    const read = readRoutineFile(text);
    if (read.error) return refuse(file, read.error);
    setPending({ file, routine: read.routine });
    onShow();
  }

  async function open(request) {
    if (request.file) {
      const name = request.file.name;
      const read = await readDroppedFile(request.file).catch((error) => ({ error }));
      return read.error ? refuse(name, read.error) : take(name, read.text);
    }
    try {
      const answer = await invoke('open_routine_file', request.path ? { path: request.path } : {});
      if (answer) take(fileName(answer.path), answer.text);
    } catch (error) {
      refuse(fileName(request.path) || t('el archivo elegido'), error);
    }
  }

  useEffect(() => requests.attach(open), [requests]); // eslint-disable-line react-hooks/exhaustive-deps -- once

  return {
    pending,
    // "Importar…": the open dialog, then the same as a file opened with Corvane.
    choose: () => open({}),
    accept() {
      if (!pending) return;
      const name = kept.add(pending.routine);
      setPending(null);
      tell(t('Rutina «{name}» añadida', { name }), { title: t('Rutinas') });
    },
    discard: () => setPending(null),
    // "Exportar…": answers once the file is written or the person cancelled.
    async exportRoutine(routine) {
      try {
        const path = await invoke('export_routine', {
          text: routineFileText(routine),
          name: routine.name,
        });
        if (path) tell(t('Rutina exportada a {path}', { path }), { title: t('Rutinas') });
      } catch (error) {
        tell(
          t('No se pudo exportar «{name}»: {error}', { name: routine.name, error: String(error) }),
          {
            title: t('Rutinas'),
          },
        );
      }
    },
  };
}

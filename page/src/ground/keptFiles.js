// The files the app keeps (the catalogue's list.txt, routines.json) are read
// once at start. One that cannot be read is never overwritten: the native side
// moves it aside whole (set_aside_damaged_file answers where the copy is), the
// person is told in a note, and the page starts without it. While it can be
// neither read nor moved, nothing is written to it.
import { t } from './i18n.js';

export const TITLE_DAMAGED = t('Archivo dañado');
export const TITLE_NOT_SAVED = t('No se guardó');

// The native side's text for a file whose bytes are not UTF-8.
export const NOT_UTF8 = 'stream did not contain valid UTF-8';
export const isNotUtf8 = (error) => String(error).includes(NOT_UTF8);

// Moves the damaged `file` aside and tells the person; answers true when it
// was moved (the file may be written afresh), false when it is still there.
export async function setAsideDamaged({ invoke, tell, file, startsWith }) {
  try {
    const copy = await invoke('set_aside_damaged_file', { file });
    tell(
      t(
        'No se pudo leer {file}. Se guardó una copia tal como estaba en {copy} y se empieza con {startsWith}.',
        {
          file,
          copy,
          startsWith,
        },
      ),
      { title: TITLE_DAMAGED },
    );
    return true;
  } catch (error) {
    tell(
      t(
        'No se pudo leer {file} ni apartarlo ({error}). No se guardarán cambios en él hasta que se pueda leer.',
        {
          file,
          error: String(error),
        },
      ),
      { title: TITLE_DAMAGED },
    );
    return false;
  }
}

// A file that could not be read for another reason (permissions, a folder
// in its place): it stays as it is and this run writes nothing to it.
export function tellUnreadable(tell, file, error) {
  tell(
    t('No se pudo leer {file} ({error}). Los cambios de esta sesión no se guardarán en él.', {
      file,
      error: String(error),
    }),
    { title: TITLE_DAMAGED },
  );
}

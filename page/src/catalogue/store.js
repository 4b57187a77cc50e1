// The catalogue's list file access. Every read-modify-write of the file runs in
// a queue, one after another in the order they were asked for, so a quick add
// followed by a delete cannot lose either change. A failed step is logged and
// skips the rest of its own operation only; the queue goes on, and a change
// that did not reach the file is told in a note (`tell(text, { title })`).
//
// A list file that is not UTF-8 is set aside at the start-up load, inside the
// queue, so nothing writes it in between; the catalogue starts empty. While a
// list file can be neither read nor set aside, nothing is written to it.

import {
  LIST_FILE,
  SAVE_ONLINE_KEY,
  appendToList,
  joinList,
  saveOnlineState,
  splitList,
} from './listText.js';
import {
  TITLE_NOT_SAVED,
  isNotUtf8,
  setAsideDamaged,
  tellUnreadable,
} from '../ground/keptFiles.js';
import { t } from '../ground/i18n.js';

export function createCatalogueStore({ invoke, session, tell = () => {} }) {
  let queue = Promise.resolve();
  let unreadable = null; // why the file may not be written, while it may not

  function enqueue(job) {
    const run = queue.then(job);
    queue = run.catch((error) => console.error('List file error:', error));
    return run;
  }

  // A change of the catalogue: refused while the file may not be written, and
  // told when it does not reach the file.
  function change(job) {
    return enqueue(async () => {
      if (unreadable) throw new Error(`${LIST_FILE} cannot be read: ${unreadable}`);
      try {
        await job();
      } catch (error) {
        tell(t('No se pudo guardar el catálogo: {error}', { error: String(error) }), {
          title: TITLE_NOT_SAVED,
        });
        throw error;
      }
    });
  }

  async function read() {
    try {
      const text = await invoke('read_file_list', { nameFile: LIST_FILE });
      unreadable = null;
      return splitList(text);
    } catch (error) {
      if (!isNotUtf8(error)) {
        if (!unreadable) tellUnreadable(tell, LIST_FILE, error);
        unreadable = String(error);
        throw error;
      }
      const moved = await setAsideDamaged({
        invoke,
        tell,
        file: LIST_FILE,
        startsWith: t('un catálogo vacío'),
      });
      unreadable = moved ? null : String(error);
      return [];
    }
  }

  const flag = () => saveOnlineState(session.getItem(SAVE_ONLINE_KEY));

  return {
    // The start-up load. A fresh session has no flag: the first run stores it
    // (as false) and reads nothing, a later run reads the file. Answers the
    // catalogue to show, or null when this run leaves it as it is. `apply`, if
    // given, turns the file's names into that catalogue inside the queue, before
    // any later file operation runs.
    load(apply = (names) => names) {
      const state = flag();
      if (state === 'absent') {
        session.setItem(SAVE_ONLINE_KEY, JSON.stringify(false));
        return Promise.resolve(null);
      }
      if (state === 'on') return Promise.resolve(apply([]));
      return enqueue(async () => apply(await read()));
    },

    // Appends one name to the file's current text.
    add(name) {
      if (flag() === 'on') return Promise.resolve();
      return change(async () => {
        const text = await invoke('read_file_list', { nameFile: LIST_FILE });
        await invoke('create_file_list', { text: appendToList(text, name), nameFile: LIST_FILE });
      });
    },

    // Rewrites the file from the catalogue as it is after a deletion. `names`
    // may be a function, read when the write's turn comes, so a load answered
    // in between is part of what is written.
    replace(names) {
      if (flag() === 'on') return Promise.resolve();
      const current = typeof names === 'function' ? names : () => names;
      return change(() =>
        invoke('create_file_list', { text: joinList(current()), nameFile: LIST_FILE }),
      );
    },
  };
}

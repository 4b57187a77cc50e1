// The catalogue's list file access. Every read-modify-write of the file runs in
// a queue, one after another in the order they were asked for, so a quick add
// followed by a delete cannot lose either change. A failed step is logged and
// skips the rest of its own operation only; the queue goes on.

import {
  LIST_FILE,
  SAVE_ONLINE_KEY,
  appendToList,
  joinList,
  saveOnlineState,
  splitList,
} from './listText.js';

export function createCatalogueStore({ invoke, session }) {
  let queue = Promise.resolve();

  function enqueue(job) {
    const run = queue.then(job);
    queue = run.catch((error) => console.error('List file error:', error));
    return run;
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
      return enqueue(async () =>
        apply(splitList(await invoke('read_file_list', { nameFile: LIST_FILE }))),
      );
    },

    // Appends one name to the file's current text.
    add(name) {
      if (flag() === 'on') return Promise.resolve();
      return enqueue(async () => {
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
      return enqueue(() =>
        invoke('create_file_list', { text: joinList(current()), nameFile: LIST_FILE }),
      );
    },
  };
}

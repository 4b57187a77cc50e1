// The catalogue: the one owner of the names the page shows. Every change is
// announced to the subscribers (the page's root redraws the column from
// `names`); nothing keeps a copy. The list file is catalogue/store.js's.
//
// The start-up load reads the list file while the page is already usable. A
// name added before the read answers is appended to the file after that read
// (the file queue keeps the order), so the answer does not hold it yet: the
// answer becomes the catalogue with the names added since the load began, and
// still present, kept at the end. Without that the new item would vanish from
// the screen while the file keeps it.

import { createAnnouncer } from '../ground/announcer.js';

export function createCatalogue() {
  let items = []; // { name } objects: identity tells local additions apart
  let names = []; // the names of `items`, one array per change
  let loads = 0; // loads outstanding
  let added = []; // items added while a load was outstanding
  const { subscribe, announce } = createAnnouncer();

  // Each change answers the new names, as the announcement does.
  function change(next) {
    items = next;
    names = items.map((item) => item.name);
    announce();
    return names;
  }

  return {
    get names() {
      return names;
    },

    subscribe,

    beginLoad() {
      loads += 1;
      return added.length;
    },

    // Applies a load's answer; `mark` is what beginLoad answered.
    applyLoad(mark, fileNames) {
      const local = added.slice(mark).filter((item) => items.includes(item));
      return change([...fileNames.map((name) => ({ name })), ...local]);
    },

    // Every beginLoad ends here, answered or failed.
    endLoad() {
      loads = Math.max(0, loads - 1);
      if (loads === 0) added = [];
    },

    add(name) {
      const item = { name };
      if (loads > 0) added.push(item);
      return change([...items, item]);
    },

    remove(position) {
      return change(items.filter((_, i) => i !== position));
    },
  };
}

// The catalogue in memory, and how a file read that answers late is applied.
//
// The start-up load reads the list file while the page is already usable. A
// name added before the read answers is appended to the file after that read
// (the file queue keeps the order), so the answer does not hold it yet: the
// answer becomes the catalogue with the names added since the load began, and
// still present, kept at the end. Without that the new item would vanish from
// the screen while the file keeps it.

export function createCatalogue() {
  let items = []; // { name } objects: identity tells local additions apart
  let loads = 0; // loads outstanding
  let added = []; // items added while a load was outstanding

  const names = () => items.map((item) => item.name);

  return {
    get names() {
      return names();
    },

    beginLoad() {
      loads += 1;
      return added.length;
    },

    // Applies a load's answer; `mark` is what beginLoad answered.
    applyLoad(mark, fileNames) {
      const local = added.slice(mark).filter((item) => items.includes(item));
      items = [...fileNames.map((name) => ({ name })), ...local];
      return names();
    },

    // Every beginLoad ends here, answered or failed.
    endLoad() {
      loads = Math.max(0, loads - 1);
      if (loads === 0) added = [];
    },

    add(name) {
      const item = { name };
      items = [...items, item];
      if (loads > 0) added.push(item);
      return names();
    },

    remove(position) {
      items = items.filter((_, i) => i !== position);
      return names();
    },
  };
}

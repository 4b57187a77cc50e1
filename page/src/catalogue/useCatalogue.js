import { useState } from 'preact/hooks';
import { useSubscription } from '../ground/useSubscription.js';

// Reads the catalogue's kept file (store.js) into its list (model.js); a load
// begun later wins over one still on its way.
export function loadCatalogue(catalogue, store) {
  const mark = catalogue.beginLoad();
  store
    .load((names) => catalogue.applyLoad(mark, names))
    .catch(() => {})
    .finally(() => catalogue.endLoad());
}

// The catalogue's state and operations for its views: `catalogue` is its list
// (model.js), `store` its kept file (store.js). While an item is dragged,
// `dragging` is set and `dragged` is its position; `trashHover` whether it is
// over the trash.
export function useCatalogue(catalogue, store) {
  const items = useSubscription(catalogue, (c) => c.names);
  const [dragging, setDragging] = useState(false);
  const [dragged, setDragged] = useState(0);
  const [trashHover, setTrashHover] = useState(false);

  function add(name) {
    if (name.trim() === '') return;
    catalogue.add(name);
    store.add(name).catch(() => {});
  }

  function deleteDragged() {
    catalogue.remove(dragged);
    setDragging(false);
    setDragged(0);
    setTrashHover(false);
    store.replace(() => catalogue.names).catch(() => {});
  }

  function dragStart(event, position, name) {
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', name);
    setDragging(true);
    setDragged(position);
  }

  function dragEnd() {
    setDragging(false);
    setTrashHover(false);
  }

  return {
    items,
    dragging,
    highlighted: dragging && trashHover ? dragged : -1,
    setTrashHover,
    add,
    deleteDragged,
    dragStart,
    dragEnd,
  };
}

// The catalogue: its column, the trash an item is dropped on, its list and store.
export { CatalogueColumn } from './CatalogueColumn.jsx';
export { TrashTarget } from './TrashTarget.jsx';
export { createCatalogueStore } from './store.js';
export { createCatalogue } from './model.js';
export { loadCatalogue, useCatalogue } from './useCatalogue.js';

// The training log and its view: a chunk the page imports after its first
// drawing (ground/later.js).
export { createTrainingLog } from './store.js';
export { TrainingLogPanel } from './TrainingLogPanel.jsx';

// The training log and its view: a chunk the page imports after its first
// drawing (shell/later.js).
export { createTrainingLog } from '../../log/store.js';
export { TrainingLogPanel } from '../../log/TrainingLogPanel.jsx';

// The training log's buttons and view block.
export { TrainingLogBlock } from './TrainingLogBlock.jsx';
export { createEarlyRead } from './earlyRead.js';

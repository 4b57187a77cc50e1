// The music panel and the routine's soundtrack, with their views: one chunk
// the page imports after its first drawing (ground/later.js).
export { pageEnvironment } from '../../music/part.js';
export { SettingsBlock, PlayerBar } from '../../music/partViews.js';
export { startMusic } from '../../soundtrack/part.js';

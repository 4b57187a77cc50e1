// The music panel and the routine's soundtrack, with their views: a chunk the
// page imports after its first drawing (shell/later.js).
export { startMusic } from './startMusic.js';
export { pageEnvironment } from './environment.js';
export { SettingsBlock } from './SettingsBlock.jsx';
export { PlayerBar } from './PlayerBar.jsx';

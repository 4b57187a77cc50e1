// The music panel and the routine's soundtrack, with their views: a chunk the
// page imports after its first drawing (shell/later.js).
export { startMusic } from '../../soundtrack/startMusic.js';
export { pageEnvironment } from '../../music/environment.js';
export { SettingsBlock } from '../../music/SettingsBlock.jsx';
export { PlayerBar } from '../../music/PlayerBar.jsx';

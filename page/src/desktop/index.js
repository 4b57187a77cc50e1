// The desktop's actions, files and global shortcuts as the page root wires
// them, and the shortcuts' item in the settings menu.
export { useDesktop } from './useDesktop.js';
export { createShortcutsState } from './actions.js';
export { ShortcutsItem } from './ShortcutsItem.jsx';

// The music panel's views, loaded with it after the first drawing.
export { SettingsBlock } from './SettingsBlock.jsx';
export { PlayerBar } from './PlayerBar.jsx';

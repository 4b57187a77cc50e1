// The players' views, drawn by the music panel's: the bar of the player in
// use and the source choice in the settings menu.
export { PlayerSourceBar } from './PlayerSourceBar.jsx';
export { SourceChoice } from './SourceChoice.jsx';

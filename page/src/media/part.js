// The glue between a run and the desktop's media controls, loaded after the first drawing.
export { MediaPlayer } from './MediaPlayer.jsx';

// The music panel, loaded after the first drawing, and what the routine's
// soundtrack reads of it (a refusal's text, the body of a play).
export { createMusicPanel, ALERT_PLAY_FAILED } from './panel.js';
export { pageEnvironment } from './environment.js';
export { refusalText, succeeded } from './refusals.js';
export { playBody } from './playlists.js';

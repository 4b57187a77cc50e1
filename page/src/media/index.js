// The desktop's media requests, as the page hears them before the glue has come.
export { MEDIA_EVENT } from './events.js';

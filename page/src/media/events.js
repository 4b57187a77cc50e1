// The desktop's media requests, dispatched on the window by the native side.
export const MEDIA_EVENT = 'corvane:media';

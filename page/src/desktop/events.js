// What the desktop hands the page, dispatched on the window by the native side
// once the page has said it is ready (`desktop_ready`):
//   corvane:action        { action }  the dock's actions, `corvane --action=…`,
//                                     the desktop's global shortcuts
//   corvane:open-routine  { path }    a routine file the desktop asked to open
//   corvane:shortcuts     { status, reason, shortcuts }  the global shortcuts
export const ACTION_EVENT = 'corvane:action';
export const OPEN_ROUTINE_EVENT = 'corvane:open-routine';
export const SHORTCUTS_EVENT = 'corvane:shortcuts';

#pragma once
// The routine's shortcuts anywhere on the desktop, through the desktop portal's
// GlobalShortcuts: one session, the actions of desktop_actions.hpp bound with
// their descriptions and preferred keys (which the person can change in the
// desktop's settings). A pressed shortcut reaches the page as its action
// (`corvane:action`). What the portal reports goes to the page as the event
// `corvane:shortcuts`, detail `{ status, reason, shortcuts }`: status
// "starting", "bound" (shortcuts `[{ id, description, trigger }]`, the trigger
// as the desktop words it) or "unavailable" with the reason to show when the
// person asks. Nothing is tried again: a desktop without the portal, or one
// that refuses, is asked once per run.

namespace corvane::shell {

// Asks once; later calls do nothing. Main thread.
void start_global_shortcuts();

// Closes the session (the window closed), without waiting for an answer.
void stop_global_shortcuts();

}  // namespace corvane::shell

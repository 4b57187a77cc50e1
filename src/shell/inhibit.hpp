#pragma once

namespace corvane::shell {

// Keeps the screen from blanking or locking while a routine runs, through the
// desktop's session bus: the inhibit portal (org.freedesktop.portal.Inhibit,
// idle flag) when the desktop has one, else org.freedesktop.ScreenSaver.
// Without a session bus or either service nothing happens; the routine runs
// the same. A call not answered within 5 s is given up, and what a late answer
// grants is given back at once (the portal's request, named beforehand with a
// handle_token, is closed right when the call is given up). Calls from the
// page's main thread only.
void set_screen_awake(bool awake);

// Releases a held inhibit before the process ends (the window was closed): the
// release is sent, never waited for, so a service that has stopped answering
// cannot hold up the close.
void release_screen_awake_now();

}  // namespace corvane::shell

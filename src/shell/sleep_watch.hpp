#pragma once
// Tells the page when the machine goes to sleep and when it wakes.
//
// logind announces both with PrepareForSleep(b) (org.freedesktop.login1.Manager on
// /org/freedesktop/login1) on the system bus. The page hears it as a window event:
//
//   window.dispatchEvent(new CustomEvent('corvane:sleep', { detail: { sleeping: true } }))
//
// and `sleeping: false` on waking. Without a system bus (or without logind) nothing
// happens and the page relies on its own clocks. Connecting never holds up start-up.
using WebKitWebView = struct _WebKitWebView;

namespace corvane::shell {

// The script the page runs for one announcement.
const char* sleep_event_script(bool sleeping);

// Starts watching for `view` (main thread); stops by itself when the view goes.
void tell_page_about_sleep(WebKitWebView* view);

}  // namespace corvane::shell

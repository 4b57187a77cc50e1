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
//
// logind suspends at once unless someone holds a delay lock, and the page might
// then hear `sleeping: true` only after waking, and count the night as training.
// So while a routine runs a delay lock is held (Inhibit("sleep", ..., "delay"),
// a file descriptor kept open), and let go once the page has handled the
// announcement and paused (or the routine stopped running); logind waits for
// that, up to its own bound. A run after waking takes a new one. A refusal (or
// no logind) is not asked again until the next run.
using WebKitWebView = struct _WebKitWebView;

namespace corvane::shell {

// The script the page runs for one announcement.
const char* sleep_event_script(bool sleeping);

// Starts watching for `view` (main thread, once); stops by itself when the view goes.
void tell_page_about_sleep(WebKitWebView* view);

// Whether a routine runs (main thread): the delay lock is held while it does.
void delay_sleep_while_running(bool running);

}  // namespace corvane::shell

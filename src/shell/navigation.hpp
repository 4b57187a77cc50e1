#pragma once
using WebKitWebView = struct _WebKitWebView;

namespace corvane::shell {

// Keeps the main frame on corvane://app (about:blank too when `automation`, for
// the driver); frames inside the page may load web documents. A new-window
// request for an http, https, mailto or tel address goes to the user's default
// handler instead; no other window opens.
void watch_navigation(WebKitWebView* view, bool automation);

}  // namespace corvane::shell

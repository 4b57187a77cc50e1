#pragma once
typedef struct _WebKitWebView WebKitWebView;

namespace corvane::shell {

// Keeps every navigation inside corvane://app; a new-window request for an
// http, https, mailto or tel address goes to the user's default handler instead.
void watch_navigation(WebKitWebView* view);

}  // namespace corvane::shell

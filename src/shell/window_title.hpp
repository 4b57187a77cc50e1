#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace corvane::shell {

// Keeps the window's title equal to the page's title (a running routine shows
// its entry and time left there, readable from the task bar). An empty page
// title gives the window's own title, `fallback`.
void follow_page_title(GtkWindow* window, WebKitWebView* view, const char* fallback);

}  // namespace corvane::shell

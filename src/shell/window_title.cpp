/*
 * Copies the page's title to the GTK window on each change WebKit reports, through a
 * heap-allocated record that the signal connection owns and frees.
 */
#include "shell/window_title.hpp"

#include <string>

namespace corvane::shell {

namespace {

struct TitleWatch {
  // Held without a reference, so the window must outlive the signal connection.
  GtkWindow* window;
  std::string fallback;
};

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* watch = static_cast<TitleWatch*>(data);
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(watch->window, title != nullptr && *title != '\0' ? title : watch->fallback.c_str());
}

}  // namespace

void follow_page_title(GtkWindow* window, WebKitWebView* view, const char* fallback) {
  auto* watch = new TitleWatch{window, fallback};
  g_signal_connect_data(
      view, "notify::title", G_CALLBACK(on_title_changed), watch,
      [](gpointer data, GClosure*) { delete static_cast<TitleWatch*>(data); }, GConnectFlags{});
}

}  // namespace corvane::shell

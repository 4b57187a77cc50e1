#include "shell/page_events.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace corvane::shell {

namespace {

struct PageEvents {
  GtkWidget* view = nullptr;  // weak: cleared when the view goes
  gulong load_handler = 0;
  bool ready = false;
  std::vector<std::string> kept;  // scripts waiting for the page
};

PageEvents& events() {
  static PageEvents instance;
  return instance;
}

// JSON is a JavaScript expression; a text that is not UTF-8 (a file name in
// another encoding) gets U+FFFD where its bytes are not.
std::string event_script(const std::string& name, const nlohmann::json& detail) {
  const nlohmann::json type = name;
  return "window.dispatchEvent(new CustomEvent(" + type.dump() +
         ",{detail:" + detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}))";
}

void run(const std::string& script) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(events().view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// A new document has no listeners until it says it has.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED) events().ready = false;
}

void on_view_gone(gpointer, GObject*) {
  events().view = nullptr;
  events().load_handler = 0;
  events().kept.clear();
}

}  // namespace

void follow_page_events(GtkWidget* view) {
  events().view = view;
  events().ready = false;
  g_object_weak_ref(G_OBJECT(view), on_view_gone, nullptr);
  events().load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

void send_page_event(const std::string& name, const nlohmann::json& detail) {
  std::string script = event_script(name, detail);
  if (events().view != nullptr && events().ready) {
    run(script);
  } else {
    events().kept.push_back(std::move(script));
  }
}

void page_events_ready() {
  if (events().view == nullptr) return;
  events().ready = true;
  for (const std::string& script : events().kept) run(script);
  events().kept.clear();
}

void stop_page_events() {
  if (events().view != nullptr) {
    g_signal_handler_disconnect(events().view, events().load_handler);
    g_object_weak_unref(G_OBJECT(events().view), on_view_gone, nullptr);
  }
  events() = PageEvents{};
}

}  // namespace corvane::shell

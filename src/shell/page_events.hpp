#pragma once
// Events the desktop hands to the page (an action from the dock or a global
// shortcut, a file to open, the shortcuts' state), dispatched on the page's
// window as CustomEvents. Until the page says it is ready (the bridge command
// `desktop_ready`, sent once its listeners are in place after the first
// drawing) they are kept in order; a page that loads again (a reload, a new
// web process after a crash) is not ready until it says so again.
#include <string>

#include <nlohmann/json.hpp>

using GtkWidget = struct _GtkWidget;

namespace corvane::shell {

// Follows `view`'s loads. Main thread only, as is everything below.
void follow_page_events(GtkWidget* view);

// Dispatches `name` with `detail` now if the page is ready, else keeps it.
void send_page_event(const std::string& name, const nlohmann::json& detail);

// The page's listeners are in place: what was kept goes out, in order.
void page_events_ready();

// The view is going: nothing more is sent, nothing kept.
void stop_page_events();

}  // namespace corvane::shell

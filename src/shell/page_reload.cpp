#include "shell/page_reload.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "shell/web_process_bus.hpp"

namespace corvane::shell {

namespace {

constexpr guint kSettleMs = 50;  // a build's writes of one file come closer together than this

struct Watch {
  WebKitWebView* view = nullptr;
  GFileMonitor* monitor = nullptr;
  guint pending = 0;  // the timeout that will reload, or 0
};

bool is_index(GFile* file) {
  if (file == nullptr) return false;
  char* name = g_file_get_basename(file);
  const bool index = name != nullptr && std::strcmp(name, "index.html") == 0;
  g_free(name);
  return index;
}

gboolean reload(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->pending = 0;
  // A page whose process has ended is reloaded in a new one: it gets no session bus either.
  WithoutSessionBusForChildren no_bus;
  webkit_web_view_reload_bypass_cache(watch->view);
  return G_SOURCE_REMOVE;
}

void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  bool touches_index = false;
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
      touches_index = is_index(file);
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:  // within the folder: `other` is the new name
      touches_index = is_index(other);
      break;
    default:
      break;
  }
  if (!touches_index) return;
  // Each further write within the settling time starts it again.
  if (watch->pending != 0) g_source_remove(watch->pending);
  watch->pending = g_timeout_add(kSettleMs, reload, watch);
}

void forget(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (watch->pending != 0) g_source_remove(watch->pending);
  g_file_monitor_cancel(watch->monitor);
  g_object_unref(watch->monitor);
  delete watch;
}

}  // namespace

void reload_on_page_change(WebKitWebView* view, const std::filesystem::path& folder) {
  GFile* directory = g_file_new_for_path(folder.c_str());
  GError* error = nullptr;
  GFileMonitor* monitor = g_file_monitor_directory(directory, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(directory);
  if (monitor == nullptr) {
    std::fprintf(stderr, "Corvane: the page folder is not watched, reload the window by hand: %s\n", error->message);
    g_error_free(error);
    return;
  }
  // Repeated changes of one file are otherwise reported at most every 800 ms.
  g_file_monitor_set_rate_limit(monitor, kSettleMs);
  auto* watch = new Watch{view, monitor};
  g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), watch);
  g_object_set_data_full(G_OBJECT(view), "corvane-page-reload", watch, forget);
}

}  // namespace corvane::shell

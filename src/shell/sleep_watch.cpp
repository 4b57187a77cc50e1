#include "shell/sleep_watch.hpp"

#include <webkit2/webkit2.h>

#include <cstring>

namespace corvane::shell {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kManagerPath = "/org/freedesktop/login1";

struct Watch {
  WebKitWebView* view = nullptr;  // weak: cleared when the view is finalized
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
};

void on_prepare_for_sleep(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                          gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (watch->view == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = FALSE;
  g_variant_get(parameters, "(b)", &sleeping);
  const char* script = sleep_event_script(sleeping != FALSE);
  // Signals arrive on the main context that subscribed: this is the main thread.
  webkit_web_view_evaluate_javascript(watch->view, script, static_cast<gssize>(std::strlen(script)), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void on_view_gone(gpointer data, GObject*) {
  auto* watch = static_cast<Watch*>(data);
  watch->view = nullptr;
  if (watch->bus != nullptr) {
    g_dbus_connection_signal_unsubscribe(watch->bus, watch->subscription);
    g_object_unref(watch->bus);
    delete watch;
  }
  // Still connecting: on_system_bus finds no view and ends the watch.
}

void on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (watch->view == nullptr || bus == nullptr) {
    // No system bus, or the window closed meanwhile.
    if (watch->view != nullptr) g_object_weak_unref(G_OBJECT(watch->view), on_view_gone, watch);
    if (bus != nullptr) g_object_unref(bus);
    delete watch;
    return;
  }
  // The process outlives a system bus that restarts; the watch just ends with it.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  watch->bus = bus;
  watch->subscription =
      g_dbus_connection_signal_subscribe(bus, kLogin, kManager, "PrepareForSleep", kManagerPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, watch, nullptr);
}

}  // namespace

const char* sleep_event_script(bool sleeping) {
  return sleeping ? "window.dispatchEvent(new CustomEvent('corvane:sleep', { detail: { sleeping: true } }));"
                  : "window.dispatchEvent(new CustomEvent('corvane:sleep', { detail: { sleeping: false } }));";
}

void tell_page_about_sleep(WebKitWebView* view) {
  auto* watch = new Watch{view};
  g_object_weak_ref(G_OBJECT(view), on_view_gone, watch);
  // DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus; else the system's socket.
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, on_system_bus, watch);
}

}  // namespace corvane::shell

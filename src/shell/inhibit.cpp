#include "shell/inhibit.hpp"

#include <gio/gio.h>

#include <string>

#include "i18n/language.hpp"

namespace corvane::shell {

namespace {

// What the desktop shows as the reason the screen stays on.
const char* reason() { return i18n::tr("Una rutina está en marcha"); }

constexpr int kTimeoutMs = 5000;
constexpr guint kIdleFlag = 8;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

// What is held: a portal request (its object path) or a screen saver cookie.
// `wanted` is what the page asked for last; `busy` is set while a call that
// takes the inhibit is under way, so a release asked meanwhile follows it.
struct State {
  GDBusConnection* bus = nullptr;
  bool bus_tried = false;
  bool wanted = false;
  bool busy = false;
  std::string request;  // portal request handle
  guint32 cookie = 0;   // screen saver cookie
  bool held() const { return !request.empty() || cookie != 0; }
} state;

GDBusConnection* session_bus() {
  if (!state.bus_tried) {
    state.bus_tried = true;
    state.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  }
  return state.bus;
}

void release(bool now);
void take();

void settle() {
  if (state.busy) return;
  if (state.wanted && !state.held()) take();
  else if (!state.wanted && state.held()) release(false);
}

void on_screen_saver_inhibited(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  state.busy = false;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &state.cookie);
    g_variant_unref(reply);
  }
  settle();
}

void take_from_screen_saver() {
  g_dbus_connection_call(state.bus, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "Inhibit",
                         g_variant_new("(ss)", "Corvane", reason()), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, on_screen_saver_inhibited, nullptr);
}

void on_portal_inhibited(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) {
    // No portal (or it refused): the older screen saver interface.
    take_from_screen_saver();
    return;
  }
  const char* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  state.request = handle;
  g_variant_unref(reply);
  state.busy = false;
  settle();
}

void take() {
  if (session_bus() == nullptr) return;
  state.busy = true;
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(reason()));
  g_dbus_connection_call(state.bus, kPortalName, kPortalPath, "org.freedesktop.portal.Inhibit", "Inhibit",
                         g_variant_new("(sua{sv})", "", kIdleFlag, &options), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, on_portal_inhibited, nullptr);
}

// Ends what is held. `now` waits for the answer (the main loop has ended).
void release(bool now) {
  if (state.bus == nullptr) return;
  const char* name = kScreenSaverName;
  const char* path = kScreenSaverPath;
  const char* interface = kScreenSaverName;
  const char* method = "UnInhibit";
  GVariant* args = nullptr;
  if (!state.request.empty()) {
    name = kPortalName;
    path = state.request.c_str();
    interface = "org.freedesktop.portal.Request";
    method = "Close";
  } else {
    args = g_variant_new("(u)", state.cookie);
  }
  if (now) {
    GVariant* reply = g_dbus_connection_call_sync(state.bus, name, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  } else {
    g_dbus_connection_call(state.bus, name, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kTimeoutMs, nullptr, nullptr, nullptr);
  }
  state.request.clear();
  state.cookie = 0;
}

}  // namespace

void set_screen_awake(bool awake) {
  state.wanted = awake;
  settle();
}

void release_screen_awake_now() {
  state.wanted = false;
  if (state.held()) release(true);
  if (state.bus != nullptr) g_dbus_connection_flush_sync(state.bus, nullptr, nullptr);
}

}  // namespace corvane::shell

#include "shell/sleep_watch.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "i18n/language.hpp"

namespace corvane::shell {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kManagerPath = "/org/freedesktop/login1";

// One window, one watch: the page's view, logind's bus and the delay lock.
struct Watch {
  WebKitWebView* view = nullptr;  // weak: cleared when the view is finalized
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  bool running = false;      // a routine runs: the lock is wanted
  bool sleeping = false;     // between PrepareForSleep(true) and (false)
  bool page_paused = false;  // the page has handled the latest sleep announcement
  guint announcement = 0;    // number of the latest announcement
  bool asking = false;       // the lock's Inhibit call is under way
  bool refused = false;      // logind refused or is missing: asked again at the next run
  int lock = -1;             // the lock's file descriptor while held
} watch;

void let_go() {
  if (watch.lock >= 0) close(watch.lock);
  watch.lock = -1;
}

void update();

void on_lock(GObject* source, GAsyncResult* result, gpointer) {
  watch.asking = false;
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, nullptr);
  int lock = -1;
  if (reply != nullptr) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    if (fds != nullptr) lock = g_unix_fd_list_get(fds, index, nullptr);  // a copy of its own
    g_variant_unref(reply);
  }
  if (fds != nullptr) g_object_unref(fds);
  if (lock < 0) {
    // No logind, or it refused: not asked again for this run.
    watch.refused = true;
    return;
  }
  let_go();
  watch.lock = lock;
  update();  // let go at once if the run ended meanwhile
}

void take() {
  watch.asking = true;
  g_dbus_connection_call_with_unix_fd_list(
      watch.bus, kLogin, kManagerPath, kManager, "Inhibit",
      g_variant_new("(ssss)", "sleep", "Corvane", i18n::tr("Una rutina está en marcha"), "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, on_lock, nullptr);
}

// The lock is kept while a routine runs, up to the moment the page has handled
// a sleep announcement (and so paused); a new one is taken only while awake.
void update() {
  const bool keep = watch.running && watch.view != nullptr && !(watch.sleeping && watch.page_paused);
  if (!keep) {
    let_go();
    return;
  }
  if (watch.sleeping || watch.lock >= 0 || watch.asking || watch.refused || watch.bus == nullptr) return;
  take();
}

// The page's handlers for an announcement have run: asleep, the routine is paused.
void on_page_told(GObject* view, GAsyncResult* result, gpointer data) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
  if (GPOINTER_TO_UINT(data) != watch.announcement || !watch.sleeping) return;
  watch.page_paused = true;
  update();
}

void on_prepare_for_sleep(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                          gpointer) {
  if (watch.view == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = FALSE;
  g_variant_get(parameters, "(b)", &sleeping);
  watch.sleeping = sleeping != FALSE;
  watch.page_paused = false;
  ++watch.announcement;
  const char* script = sleep_event_script(watch.sleeping);
  // Signals arrive on the main context that subscribed: this is the main thread.
  webkit_web_view_evaluate_javascript(watch.view, script, static_cast<gssize>(std::strlen(script)), nullptr, nullptr,
                                      nullptr, on_page_told, GUINT_TO_POINTER(watch.announcement));
  update();  // awake again: a routine still running takes the lock anew
}

void on_view_gone(gpointer, GObject*) {
  watch.view = nullptr;
  let_go();
  if (watch.bus != nullptr) {
    g_dbus_connection_signal_unsubscribe(watch.bus, watch.subscription);
    g_object_unref(watch.bus);
    watch.bus = nullptr;
  }
  // Still connecting: on_system_bus finds no view and ends the watch.
}

void on_system_bus(GObject*, GAsyncResult* result, gpointer) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (watch.view == nullptr || bus == nullptr) {
    // No system bus, or the window closed meanwhile.
    if (bus != nullptr) g_object_unref(bus);
    return;
  }
  // The process outlives a system bus that restarts; the watch just ends with it.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  watch.bus = bus;
  watch.subscription =
      g_dbus_connection_signal_subscribe(bus, kLogin, kManager, "PrepareForSleep", kManagerPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, nullptr, nullptr);
  update();  // a routine may have started while the bus was connecting
}

}  // namespace

const char* sleep_event_script(bool sleeping) {
  return sleeping ? "window.dispatchEvent(new CustomEvent('corvane:sleep', { detail: { sleeping: true } }));"
                  : "window.dispatchEvent(new CustomEvent('corvane:sleep', { detail: { sleeping: false } }));";
}

void tell_page_about_sleep(WebKitWebView* view) {
  watch.view = view;
  g_object_weak_ref(G_OBJECT(view), on_view_gone, nullptr);
  // DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus; else the system's socket.
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, on_system_bus, nullptr);
}

void delay_sleep_while_running(bool running) {
  // Each run may ask once, whatever the last one met.
  if (running && !watch.running) watch.refused = false;
  watch.running = running;
  update();
}

}  // namespace corvane::shell

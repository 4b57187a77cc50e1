#include "shell/inhibit.hpp"

#include <gio/gio.h>

#include <array>
#include <string>

#include "i18n/language.hpp"
#include "shell/awake_machine.hpp"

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

enum Service : std::size_t { kPortal = 0, kScreenSaver = 1 };
constexpr std::array<const char*, 2> kServiceNames = {kPortalName, kScreenSaverName};

// Who owns a watched name. The watch's first report is the state it found; only
// later reports are changes that can make a new attempt worth it.
struct NameWatch {
  guint id = 0;
  bool reported = false;
  std::string owner;  // unique name, empty when nobody owns the name
};

// The bus side of the machine: the connection, what is held and the watches.
struct Link {
  AwakeMachine machine;
  GDBusConnection* bus = nullptr;
  std::string request;  // portal request handle while the portal's inhibit is held
  guint32 cookie = 0;   // screen saver cookie while the screen saver's inhibit is held
  std::array<NameWatch, 2> watches;
  guint back_off = 0;  // the back-off timeout source, or 0
} link;

void feed(AwakeEvent event);

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  link.bus = g_bus_get_finish(result, nullptr);
  feed(link.bus != nullptr ? AwakeEvent::BusReady : AwakeEvent::BusMissing);
}

void on_name_appeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
  NameWatch& watch = link.watches[GPOINTER_TO_SIZE(data)];
  const bool first = !watch.reported;
  const bool changed = watch.owner != owner;
  watch.reported = true;
  watch.owner = owner;
  if (!first && changed) feed(AwakeEvent::ServiceAppeared);
}

void on_name_vanished(GDBusConnection*, const char*, gpointer data) {
  const auto service = static_cast<Service>(GPOINTER_TO_SIZE(data));
  NameWatch& watch = link.watches[service];
  const bool was_owned = !watch.owner.empty();
  watch.reported = true;
  watch.owner.clear();
  if (!was_owned) return;
  // An inhibit ends with the connection of the service that granted it.
  const bool held_here = service == kPortal ? !link.request.empty() : link.cookie != 0;
  if (!held_here) return;
  link.request.clear();
  link.cookie = 0;
  feed(AwakeEvent::HolderVanished);
}

// Both names are watched from the connection on, before the first attempt, so a
// service that starts after an attempt failed is noticed and one that was there
// all along is not taken for a newcomer.
void watch_names() {
  for (std::size_t service = kPortal; service <= kScreenSaver; ++service) {
    link.watches[service].id =
        g_bus_watch_name_on_connection(link.bus, kServiceNames[service], G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_name_appeared, on_name_vanished, GSIZE_TO_POINTER(service), nullptr);
  }
}

void on_screen_saver_inhibited(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) {
    feed(AwakeEvent::ScreenSaverFailed);
    return;
  }
  g_variant_get(reply, "(u)", &link.cookie);
  g_variant_unref(reply);
  feed(AwakeEvent::ScreenSaverTaken);
}

void on_portal_inhibited(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) {
    // No portal, a portal without the inhibit interface, or a refusal.
    feed(AwakeEvent::PortalFailed);
    return;
  }
  const char* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  link.request = handle;
  g_variant_unref(reply);
  feed(AwakeEvent::PortalTaken);
}

void ask_portal() {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(reason()));
  g_dbus_connection_call(link.bus, kPortalName, kPortalPath, "org.freedesktop.portal.Inhibit", "Inhibit",
                         g_variant_new("(sua{sv})", "", kIdleFlag, &options), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, on_portal_inhibited, nullptr);
}

void ask_screen_saver() {
  g_dbus_connection_call(link.bus, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "Inhibit",
                         g_variant_new("(ss)", "Corvane", reason()), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, on_screen_saver_inhibited, nullptr);
}

// Ends what is held. The release is sent without waiting for its answer (the
// call expects none): the service ends the inhibit all the same, and one that
// has stopped answering holds up nothing, the window's close least of all.
void release() {
  if (link.bus == nullptr || (link.request.empty() && link.cookie == 0)) return;
  const char* name = kScreenSaverName;
  const char* path = kScreenSaverPath;
  const char* interface = kScreenSaverName;
  const char* method = "UnInhibit";
  GVariant* args = nullptr;
  if (!link.request.empty()) {
    name = kPortalName;
    path = link.request.c_str();
    interface = "org.freedesktop.portal.Request";
    method = "Close";
  } else {
    args = g_variant_new("(u)", link.cookie);
  }
  g_dbus_connection_call(link.bus, name, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         nullptr, nullptr, nullptr);
  link.request.clear();
  link.cookie = 0;
}

void stop_back_off() {
  if (link.back_off != 0) g_source_remove(link.back_off);
  link.back_off = 0;
}

gboolean on_back_off_ended(gpointer) {
  link.back_off = 0;
  feed(AwakeEvent::BackOffEnded);
  return G_SOURCE_REMOVE;
}

void feed(AwakeEvent event) {
  switch (link.machine.step(event)) {
    case AwakeAction::None:
      break;
    case AwakeAction::Connect:
      // Asynchronous: finding no session bus may mean starting a program to look for one.
      g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
      break;
    case AwakeAction::AskPortal:
      if (link.watches[kPortal].id == 0) watch_names();
      ask_portal();
      break;
    case AwakeAction::AskScreenSaver:
      ask_screen_saver();
      break;
    case AwakeAction::Release:
      release();
      break;
    case AwakeAction::StartBackOff:
      stop_back_off();
      link.back_off = g_timeout_add_seconds(link.machine.back_off_seconds(), on_back_off_ended, nullptr);
      break;
    case AwakeAction::StopBackOff:
      stop_back_off();
      break;
  }
}

}  // namespace

void set_screen_awake(bool awake) { feed(awake ? AwakeEvent::WishOn : AwakeEvent::WishOff); }

void release_screen_awake_now() {
  stop_back_off();
  release();
  // The wish ends here too, so that an inhibit granted by a call still under way
  // is given back when its answer arrives (what was held is already released).
  (void)link.machine.step(AwakeEvent::WishOff);
  // Out on the bus before the process ends; the answer is not awaited.
  if (link.bus != nullptr) g_dbus_connection_flush_sync(link.bus, nullptr, nullptr);
}

}  // namespace corvane::shell

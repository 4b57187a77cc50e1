#include "shell/inhibit.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <string>

#include "i18n/language.hpp"
#include "shell/awake_machine.hpp"

namespace corvane::shell {

namespace {

// What the desktop shows as the reason the screen stays on.
const char* reason() { return i18n::tr("Una rutina está en marcha"); }

// How long an Inhibit call is waited for before it is given up.
constexpr guint kTimeoutMs = 5000;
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

// The call under way, the portal's or the screen saver's Inhibit. GDBus never
// times it out: it is given up here after kTimeoutMs, and an answer that comes
// later still reaches its callback, which gives back what it grants.
struct Ask {
  guint number = 0;  // which call; 0 when none is under way
  Service service = kPortal;
  std::string path;   // the portal request's path, named before the answer
  guint give_up = 0;  // the timeout source that gives the call up, or 0
};

// The bus side of the machine: the connection, what is held and the watches.
struct Link {
  AwakeMachine machine;
  GDBusConnection* bus = nullptr;
  std::string request;  // portal request path while the portal's inhibit is held
  guint32 cookie = 0;   // screen saver cookie while the screen saver's inhibit is held
  guint response = 0;   // subscription to the Response of the asked or held request, or 0
  Ask ask;
  guint asks = 0;  // calls made so far: numbers them and their tokens
  std::array<NameWatch, 2> watches;
  guint back_off = 0;  // the back-off timeout source, or 0
} link;

void feed(AwakeEvent event);

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  link.bus = g_bus_get_finish(result, nullptr);
  feed(link.bus != nullptr ? AwakeEvent::BusReady : AwakeEvent::BusMissing);
}

// The portal's request object for `token`: .../request/SENDER/TOKEN, SENDER
// this connection's unique name without its ':' and with '_' for each '.'.
std::string request_path(const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(link.bus);
  if (sender.starts_with(':')) sender.erase(0, 1);
  std::ranges::replace(sender, '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Releases are sent without waiting for their answer (the calls expect none):
// the service ends the inhibit all the same, and one that has stopped
// answering holds up nothing, the window's close least of all.
void close_request(const std::string& path) {
  g_dbus_connection_call(link.bus, kPortalName, path.c_str(), "org.freedesktop.portal.Request", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

void uninhibit(guint32 cookie) {
  g_dbus_connection_call(link.bus, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "UnInhibit",
                         g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr,
                         nullptr);
}

void stop_response() {
  if (link.response != 0) g_dbus_connection_signal_unsubscribe(link.bus, link.response);
  link.response = 0;
}

// Gives up the call under way: it is no longer waited for, and the portal's
// request is closed now. The portal handles one caller's messages in order, so
// the Close reaches the request even before the Inhibit is answered; should
// the answer still come, its callback closes what it names once more.
void abandon_ask() {
  if (link.ask.number == 0) return;
  if (link.ask.give_up != 0) g_source_remove(link.ask.give_up);
  if (link.ask.service == kPortal) {
    stop_response();
    close_request(link.ask.path);
  }
  link.ask = Ask{};
}

// Ends what is held.
void release() {
  if (link.bus == nullptr) return;
  if (!link.request.empty()) {
    stop_response();
    close_request(link.request);
  }
  if (link.cookie != 0) uninhibit(link.cookie);
  link.request.clear();
  link.cookie = 0;
}

// The portal's request answered: a failure (any code but 0) means that what it
// was asked for is not, or no longer, granted. The request is gone with it.
void on_response(GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant* parameters,
                 gpointer) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 0;
  g_variant_get_child(parameters, 0, "u", &code);
  if (code == 0) return;
  if (link.ask.number != 0 && link.ask.service == kPortal && link.ask.path == path) {
    abandon_ask();
  } else if (link.request == path) {
    stop_response();
    link.request.clear();
  } else {
    return;
  }
  feed(AwakeEvent::PortalRefused);
}

// Subscribed before the call, so that no Response can come first.
void watch_response(const std::string& path) {
  stop_response();
  link.response = g_dbus_connection_signal_subscribe(link.bus, kPortalName, "org.freedesktop.portal.Request",
                                                     "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     on_response, nullptr, nullptr);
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
  if (service == kPortal) stop_response();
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

gboolean on_ask_given_up(gpointer data) {
  if (GPOINTER_TO_UINT(data) != link.ask.number) return G_SOURCE_REMOVE;
  link.ask.give_up = 0;  // this source ends here
  const Service service = link.ask.service;
  abandon_ask();
  feed(service == kPortal ? AwakeEvent::PortalFailed : AwakeEvent::ScreenSaverFailed);
  return G_SOURCE_REMOVE;
}

guint next_ask_number() {
  if (++link.asks == 0) ++link.asks;  // 0 means none
  return link.asks;
}

// Starts waiting for call `number`; answers what its callback gets.
gpointer start_ask(guint number, Service service, std::string path) {
  link.ask = Ask{number, service, std::move(path), 0};
  link.ask.give_up = g_timeout_add(kTimeoutMs, on_ask_given_up, GUINT_TO_POINTER(number));
  return GUINT_TO_POINTER(number);
}

// Whether an answer is the call still waited for: one given up is not, and
// what its late answer grants goes back at once.
bool still_waited_for(gpointer data) { return link.ask.number != 0 && GPOINTER_TO_UINT(data) == link.ask.number; }

void end_ask() {
  if (link.ask.give_up != 0) g_source_remove(link.ask.give_up);
  link.ask = Ask{};
}

void on_screen_saver_inhibited(GObject* source, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  guint32 cookie = 0;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &cookie);
    g_variant_unref(reply);
  }
  if (!still_waited_for(data)) {
    if (reply != nullptr) uninhibit(cookie);
    return;
  }
  end_ask();
  if (reply == nullptr) {
    feed(AwakeEvent::ScreenSaverFailed);
    return;
  }
  link.cookie = cookie;
  feed(AwakeEvent::ScreenSaverTaken);
}

void on_portal_inhibited(GObject* source, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  std::string granted;
  if (reply != nullptr) {
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    granted = handle;
    g_variant_unref(reply);
  }
  if (!still_waited_for(data)) {
    if (!granted.empty()) close_request(granted);
    return;
  }
  const std::string named = link.ask.path;
  end_ask();
  if (granted.empty()) {
    // No portal, a portal without the inhibit interface, or a refusal.
    stop_response();
    feed(AwakeEvent::PortalFailed);
    return;
  }
  // A portal older than the handle_token convention names a path of its own.
  if (granted != named) watch_response(granted);
  link.request = granted;
  feed(AwakeEvent::PortalTaken);
}

void ask_portal() {
  const guint number = next_ask_number();
  const std::string token = "corvane" + std::to_string(number);
  std::string path = request_path(token);
  watch_response(path);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(reason()));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  gpointer asked = start_ask(number, kPortal, std::move(path));
  g_dbus_connection_call(link.bus, kPortalName, kPortalPath, "org.freedesktop.portal.Inhibit", "Inhibit",
                         g_variant_new("(sua{sv})", "", kIdleFlag, &options), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr, on_portal_inhibited, asked);
}

void ask_screen_saver() {
  gpointer asked = start_ask(next_ask_number(), kScreenSaver, {});
  g_dbus_connection_call(link.bus, kScreenSaverName, kScreenSaverPath, kScreenSaverName, "Inhibit",
                         g_variant_new("(ss)", "Corvane", reason()), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr, on_screen_saver_inhibited, asked);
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
    case AwakeAction::AbandonAsk:
      abandon_ask();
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
  // The wish ends: what is held is released and a call under way given up
  // (its request closed), all sent without waiting for an answer.
  feed(AwakeEvent::WishOff);
  release();
  // Out on the bus before the process ends.
  if (link.bus != nullptr) g_dbus_connection_flush_sync(link.bus, nullptr, nullptr);
}

}  // namespace corvane::shell

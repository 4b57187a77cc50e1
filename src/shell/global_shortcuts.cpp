/*
 * Asks the desktop portal over D-Bus for one global shortcuts session and turns the portal's
 * signals into page events. Control runs through a chain of callbacks: the bus connection leads to
 * CreateSession, its answer to BindShortcuts, and that answer to ListShortcuts. The steps share
 * one Client, whose session path tells this session's signals from those of others and whose
 * shortcut list goes out with each status. A failed connection, session or binding ends the chain
 * with "unavailable"; a cancelled call ends it silently.
 */
#include "shell/global_shortcuts.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "shell/desktop_actions.hpp"
#include "shell/page_events.hpp"

namespace corvane::shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kEvent = "corvane:shortcuts";
// A method call is given up after this; the answer (the Response) may wait on
// the person (a desktop asks before it binds) and is not bounded.
constexpr gint kCallTimeoutMs = 5000;

using Json = nlohmann::json;
// A request's answer: the portal's response code (0 granted, 1 cancelled,
// 2 refused or failed) and its results.
using Answer = std::function<void(guint32 code, GVariant* results)>;

// What the callbacks share. They run on the main thread, so there is no lock.
struct Client {
  // Set by the first start and not reset, not even when the session closes, which is what limits
  // the run to one attempt.
  bool started = false;
  // Owned: the reference comes from g_bus_get_finish and stop_global_shortcuts drops it.
  GDBusConnection* bus = nullptr;
  GCancellable* cancellable = nullptr;
  std::string session;  // the session's object path once created
  // This and the next two are signal subscription ids, 0 when not subscribed.
  guint activated = 0;
  guint changed = 0;
  guint closed = 0;
  // Counts the tokens handed out, so that requests and the session get distinct object paths.
  guint tokens = 0;
  Json shortcuts = Json::array();
};

Client& client() {
  static Client instance;
  return instance;
}

// The list is read from the client at the moment of sending, so callers must update
// client().shortcuts before they call this.
void tell_page(const char* status, const char* reason) {
  send_page_event(kEvent, {{"status", status},
                           {"reason", reason != nullptr ? Json(reason) : Json(nullptr)},
                           {"shortcuts", client().shortcuts}});
}

void unavailable(const char* reason) { tell_page("unavailable", reason); }

// What a method call's failure says about this desktop.
const char* reason_for(const GError* error) {
  // Both errors mean that nobody owns the portal's name on the bus.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return i18n::tr("Este escritorio no tiene el portal de escritorio, que es el que ofrece los atajos globales.");
  }
  // Here the portal runs but lacks the method, interface or object.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)) {
    return i18n::tr("El portal de este escritorio no ofrece atajos globales.");
  }
  return i18n::tr("El portal de este escritorio no respondió a la petición de atajos globales.");
}

// The portal's request object for `token`: .../request/SENDER/TOKEN, SENDER
// this connection's unique name without its ':' and with '_' for each '.'.
std::string object_path(const char* kind, const std::string& token) {
  // With the unique name ":1.42", kind "request" and token "corvane_shortcuts2", the path ends in
  // "/request/1_42/corvane_shortcuts2".
  std::string sender = g_dbus_connection_get_unique_name(client().bus);
  if (sender.starts_with(':')) sender.erase(0, 1);
  std::ranges::replace(sender, '.', '_');
  return std::string(kPortalPath) + "/" + kind + "/" + sender + "/" + token;
}

std::string next_token() { return "corvane_shortcuts" + std::to_string(++client().tokens); }

// One call that answers with a Request: the Response is subscribed to before
// the call (under the path the token names), so it cannot come first. The
// subscription and the call's callback each hold the request.
struct Pending {
  Answer answer;  // empty once used
  // 0 while there is no subscription.
  guint subscription = 0;
  std::string path;
};
using Held = std::shared_ptr<Pending>;

// Drops one of the holds on a request. GDBus calls it when the subscription ends; on_called calls
// it by hand for its own.
void release_held(gpointer data) { delete static_cast<Held*>(data); }

// Delivers at most one answer. The handler is moved out and the subscription ended before the
// handler runs, so a second Response finds nothing to call. With null results the request is only
// closed and the handler is not called.
void answer_once(Pending& pending, guint32 code, GVariant* results) {
  if (!pending.answer) return;
  const Answer answer = std::move(pending.answer);
  pending.answer = nullptr;
  if (pending.subscription != 0) g_dbus_connection_signal_unsubscribe(client().bus, pending.subscription);
  pending.subscription = 0;
  if (results != nullptr) answer(code, results);
}

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
  // A copy, not a reference: answer_once ends the subscription, and with it the hold behind
  // `data`, while the request is still in use.
  const Held pending = *static_cast<Held*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  // The "@" in the format gives a new reference to the results, released after the handler has
  // returned; handlers must copy what they keep.
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  answer_once(*pending, code, results);
  g_variant_unref(results);
}

void watch_response(const Held& pending) {
  pending->subscription = g_dbus_connection_signal_subscribe(
      client().bus, kPortalName, "org.freedesktop.portal.Request", "Response", pending->path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_response, new Held(pending), release_held);
}

// The method call's own reply, which only names the request object; the portal's decision comes
// separately through on_response.
void on_called(GObject* source, GAsyncResult* result, gpointer data) {
  const Held pending = *static_cast<Held*>(data);
  release_held(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    // A portal older than the handle_token convention names a path of its own.
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // Moves the subscription to the path the portal really used, unless the Response has already
    // been handled. The path is copied into the request before the reply that owns `handle` is
    // released.
    if (pending->answer && pending->path != handle) {
      g_dbus_connection_signal_unsubscribe(client().bus, pending->subscription);
      pending->path = handle;
      watch_response(pending);
    }
    g_variant_unref(reply);
    return;
  }
  // Cancellation comes from stop_global_shortcuts, when the window has closed, so there is nothing
  // to report to the page.
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (pending->answer) {
    // No Response will follow a failed call. Null results drop the handler without running it, and
    // the page gets its reason from the error instead.
    answer_once(*pending, 2, nullptr);
    if (!cancelled) unavailable(reason_for(error));
  }
  g_error_free(error);
}

// Calls `method` with `arguments` built around the options vardict `options`
// (handle_token added), and hands the Response to `answer`.
void request(const char* method, const std::function<GVariant*(GVariant* options)>& arguments, GVariantBuilder* options,
             Answer answer) {
  // On the first run through the chain CreateSession has already taken token 1 for the session, so
  // its request gets "corvane_shortcuts2", the binding 3 and the listing 4.
  const std::string token = next_token();
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  auto pending = std::make_shared<Pending>(Pending{std::move(answer), 0, object_path("request", token)});
  watch_response(pending);
  // `arguments` runs here, before request returns, so it may capture the caller's locals by
  // reference. `answer` runs later and must hold copies.
  g_dbus_connection_call(client().bus, kPortalName, kPortalPath, kInterface, method,
                         arguments(g_variant_builder_end(options)), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, client().cancellable, on_called,
                         new Held(pending));
}

// The portal's list a(sa{sv}) as the page's: the trigger as the desktop words it.
Json shortcuts_from(GVariant* list) {
  Json out = Json::array();
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const char* id = nullptr;
  GVariant* properties = nullptr;
  // `id` points into the list and `properties` is a new reference for each entry, hence the unref
  // at the end of the loop body.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    // Defaults for entries without these properties: a lookup that finds nothing leaves the
    // pointer as it was.
    const char* description = "";
    const char* trigger = "";
    g_variant_lookup(properties, "description", "&s", &description);
    g_variant_lookup(properties, "trigger_description", "&s", &trigger);
    // Ids that are not in kDesktopActions are left out, since the page could not act on them, and
    // so is text that cannot go into JSON.
    if (find_desktop_action(id) != nullptr && g_utf8_validate(description, -1, nullptr) &&
        g_utf8_validate(trigger, -1, nullptr)) {
      out.push_back({{"id", id}, {"description", description}, {"trigger", trigger}});
    }
    g_variant_unref(properties);
  }
  return out;
}

void on_activated(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                  gpointer) {
  // The format string below must match the value's type, so a signal of another shape is dropped
  // first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  // The subscription covers the portal's whole path and not one session, so the session is
  // compared here. An id has to be a known action before it goes to the page.
  if (client().session != session || find_desktop_action(id) == nullptr) return;
  send_page_event(kActionEvent, {{"action", id}});
}

void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) return;
  GVariant* list = g_variant_get_child_value(parameters, 1);
  const char* session = nullptr;
  g_variant_get_child(parameters, 0, "&o", &session);
  // The signal carries the complete list, which replaces the old one; nothing is merged.
  if (client().session == session) {
    client().shortcuts = shortcuts_from(list);
    tell_page("bound", nullptr);
  }
  g_variant_unref(list);
}

// Leaves the bus connection in place. Ids are zeroed as they are unsubscribed, so a second call,
// as when the desktop closes the session and the window closes later, does nothing more.
void forget_session() {
  for (guint* id : {&client().activated, &client().changed, &client().closed}) {
    if (*id != 0) g_dbus_connection_signal_unsubscribe(client().bus, *id);
    *id = 0;
  }
  client().session.clear();
  client().shortcuts = Json::array();
}

void on_closed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer) {
  forget_session();
  unavailable(i18n::tr("El escritorio cerró la sesión de atajos globales."));
}

guint subscribe(const char* interface, const char* member, const char* path, GDBusSignalCallback callback) {
  return g_dbus_connection_signal_subscribe(client().bus, kPortalName, interface, member, path, nullptr,
                                            G_DBUS_SIGNAL_FLAGS_NONE, callback, nullptr, nullptr);
}

// Asks what is in force after binding. `bound` is the list from the binding's answer, or null.
void list_shortcuts(GVariant* bound) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  // Converted now because the caller releases `bound` as soon as this returns, long before the
  // answer arrives.
  Json fallback = bound != nullptr ? shortcuts_from(bound) : Json::array();
  const std::string session = client().session;
  request(
      "ListShortcuts", [&](GVariant* o) { return g_variant_new("(o@a{sv})", session.c_str(), o); }, &options,
      [fallback](guint32 code, GVariant* results) {
        GVariant* list = nullptr;
        // The binding's own list stands in when the listing is refused or holds no list, so the
        // page still hears "bound".
        client().shortcuts =
            code == 0 && g_variant_lookup(results, "shortcuts", "@a(sa{sv})", &list) ? shortcuts_from(list) : fallback;
        if (list != nullptr) g_variant_unref(list);
        tell_page("bound", nullptr);
      });
}

void bind_shortcuts() {
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const DesktopAction& action : kDesktopActions) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(describe(action)));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(action.trigger));
    g_variant_builder_add(&shortcuts, "(sa{sv})", action.name, &properties);
  }
  // Sinking the floating reference makes it this function's own; the message built in the request
  // takes another, and the unref at the end drops this one.
  GVariant* list = g_variant_ref_sink(g_variant_builder_end(&shortcuts));
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const std::string session = client().session;
  request(
      "BindShortcuts", [&](GVariant* o) { return g_variant_new("(o@a(sa{sv})s@a{sv})", session.c_str(), list, "", o); },
      &options,
      [](guint32 code, GVariant* results) {
        // Any code but 0 ends the chain here: the session stays open, but without a listing.
        if (code != 0) {
          unavailable(i18n::tr("El escritorio no aceptó los atajos globales de Corvane."));
          return;
        }
        GVariant* bound = nullptr;
        g_variant_lookup(results, "shortcuts", "@a(sa{sv})", &bound);
        list_shortcuts(bound);
        if (bound != nullptr) g_variant_unref(bound);
      });
  g_variant_unref(list);
}

void create_session() {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const std::string session_token = next_token();
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
  request(
      "CreateSession", [](GVariant* o) { return g_variant_new("(@a{sv})", o); }, &options,
      [](guint32 code, GVariant* results) {
        // The handle is a string in the portal's description, an object path in some.
        const char* handle = nullptr;
        // The lookups try both types and leave `handle` null if neither fits, in which case the
        // path check is not reached. That check matters because the handle is later used as an
        // object path, for the Closed signal and for the Close call.
        if (code != 0 ||
            !(g_variant_lookup(results, "session_handle", "&s", &handle) ||
              g_variant_lookup(results, "session_handle", "&o", &handle)) ||
            !g_variant_is_object_path(handle)) {
          unavailable(i18n::tr("El escritorio no abrió una sesión de atajos globales para Corvane."));
          return;
        }
        // The session is stored and its signals subscribed to before the binding is asked for, so
        // a change or closing that comes during the binding is noticed. The string copies
        // `handle`, which belongs to the results.
        client().session = handle;
        client().activated = subscribe(kInterface, "Activated", kPortalPath, on_activated);
        client().changed = subscribe(kInterface, "ShortcutsChanged", kPortalPath, on_changed);
        client().closed = subscribe("org.freedesktop.portal.Session", "Closed", handle, on_closed);
        bind_shortcuts();
      });
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) unavailable(i18n::tr("No hay bus de sesión: el escritorio no puede ofrecer atajos globales."));
    return;
  }
  client().bus = bus;
  create_session();
}

}  // namespace

// Returns at once; the outcome arrives later as page events, after the "starting" sent here.
void start_global_shortcuts() {
  if (client().started) return;
  client().started = true;
  tell_page("starting", nullptr);
  client().cancellable = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, client().cancellable, on_bus, nullptr);
}

// Also works when the start never ran or got no further than the bus: each part is tested before
// it is used.
void stop_global_shortcuts() {
  // Ends a bus lookup or method call still under way; their callbacks then see CANCELLED and tell
  // the page nothing.
  if (client().cancellable != nullptr) g_cancellable_cancel(client().cancellable);
  if (client().bus != nullptr) {
    if (!client().session.empty()) {
      // Passes no cancellable, since the client's has just been cancelled and would stop this call
      // too. It must come before forget_session, which clears the path it uses.
      g_dbus_connection_call(client().bus, kPortalName, client().session.c_str(), "org.freedesktop.portal.Session",
                             "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    }
    forget_session();
    // Waits until the queued messages are written to the bus, not until they are answered;
    // otherwise the process could end with the Close still unsent.
    g_dbus_connection_flush_sync(client().bus, nullptr, nullptr);
    g_clear_object(&client().bus);
  }
  g_clear_object(&client().cancellable);
}

}  // namespace corvane::shell

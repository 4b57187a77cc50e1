/*
 * Keeps a live list of the media players on the session bus and carries the page's requests to
 * them. A request blocks its own thread while the main thread does the work; the first one
 * connects, subscribes to the signals, lists the names and reads each player, and requests made
 * meanwhile wait for that to end. Afterwards signals update the list and the resulting events go
 * to the page. All state sits in one client object used on the main thread, and callbacks check
 * that it is still live before they touch it.
 */
#include "shell/players.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/player_commands.hpp"
#include "bridge/player_list.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"
#include "support/config.hpp"

namespace corvane::shell {

namespace {

using bridge::Json;
using bridge::PlayerAction;
using bridge::PlayerRequest;

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kBusName = "org.freedesktop.DBus";
// Used both as the interface of the root properties and as the namespace for matching a signal's
// first argument, which covers this name and whatever follows it after a dot.
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
// Every call to the bus or a player: a player that hangs costs this, no more.
constexpr int kCallMs = 2000;
// A request of the page: connecting, listing and reading every player each
// take one bounded call, and they overlap; this bounds the whole.
constexpr guint kRequestMs = 6000;
// What a player's answer may hold before the model bounds it further.
constexpr gsize kLongestText = 8192;
constexpr gsize kMostItems = 256;
// One PropertiesChanged signal starts at most this many rereads, as each is a bus call of its own.
constexpr std::size_t kMostInvalidated = 32;
constexpr const char* kClosing = "the window is closing";

using Answer = MainThreadAnswer<bridge::Result>;
using AnswerPtr = std::shared_ptr<Answer>;

// Off lasts until the first request. Connecting ends in Ready or Failed, and nothing leads back to
// Off, so the client starts once at most.
enum class Phase : std::uint8_t { Off, Connecting, Ready, Failed, Stopped };

// The client; main thread only.
struct Client {
  Phase phase = Phase::Off;
  // Set on entering Failed; every request handled in that phase is answered with this text.
  std::string failure;
  // A reference owned here, from on_bus() until stop_players(); null before and after.
  GDBusConnection* bus = nullptr;
  // Shared by all the calls of the client, so one cancel ends whatever is still under way.
  GCancellable* cancellable = nullptr;
  std::array<guint, 3> subscriptions{};
  GtkWidget* view = nullptr;  // cleared by GObject when the view goes
  bridge::PlayerList list;
  // Tells "no names yet" from "no players": in both cases the count below is 0.
  bool names_listed = false;
  // A name counts once while its owner is looked up, and again while its properties are read.
  int initial_pending = 0;  // players of the first listing not yet read
  std::vector<std::function<void()>> when_ready;
};

// Made on first use: a namespace-scope one would be built before main.
Client& client() {
  static Client instance;
  return instance;
}

// False once the client has failed or stopped. Callbacks that arrive then release what they were
// given and leave the list alone.
bool live() { return client().phase == Phase::Connecting || client().phase == Phase::Ready; }

// Wall-clock time; GLib gives microseconds, hence the division.
std::int64_t now_ms() { return g_get_real_time() / 1000; }

// A single value from the bus as JSON (a number, a truth value or a text);
// null for anything else.
Json scalar_json(GVariant* value) {
  switch (g_variant_classify(value)) {
    case G_VARIANT_CLASS_BOOLEAN:
      return g_variant_get_boolean(value) != FALSE;
    case G_VARIANT_CLASS_BYTE:
      return g_variant_get_byte(value);
    case G_VARIANT_CLASS_INT16:
      return g_variant_get_int16(value);
    case G_VARIANT_CLASS_UINT16:
      return g_variant_get_uint16(value);
    case G_VARIANT_CLASS_INT32:
      return g_variant_get_int32(value);
    case G_VARIANT_CLASS_UINT32:
      return g_variant_get_uint32(value);
    case G_VARIANT_CLASS_INT64:
      return static_cast<std::int64_t>(g_variant_get_int64(value));
    case G_VARIANT_CLASS_UINT64:
      return static_cast<std::uint64_t>(g_variant_get_uint64(value));
    case G_VARIANT_CLASS_DOUBLE:
      return g_variant_get_double(value);
    case G_VARIANT_CLASS_STRING:
    case G_VARIANT_CLASS_OBJECT_PATH:
    case G_VARIANT_CLASS_SIGNATURE: {
      gsize length = 0;
      const char* text = g_variant_get_string(value, &length);
      // Copied, because the pointer belongs to the value. The limit counts bytes, and the rest of
      // a longer text is dropped.
      return std::string(text, std::min(length, kLongestText));
    }
    default:
      return nullptr;
  }
}

// `value` without the variants it may be wrapped in (a reference of its own).
GVariant* unwrapped(GVariant* value) {
  // The extra reference gives the caller exactly one to release, whether or not anything was
  // unwrapped.
  g_variant_ref(value);
  // Each turn takes the inner value before it lets the outer one go. A 5 inside two variants takes
  // two turns.
  while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT) != FALSE) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  return value;
}

// A value inside a map (a metadata entry): a single value or a list of them.
Json leaf_json(GVariant* value) {
  GVariant* plain = unwrapped(value);
  Json json = nullptr;
  // An array of two texts becomes a JSON list of two. A container inside the list becomes null,
  // because scalar_json() takes single values only.
  if (g_variant_is_of_type(plain, G_VARIANT_TYPE_ARRAY) != FALSE) {
    json = Json::array();
    const gsize count = std::min(g_variant_n_children(plain), kMostItems);
    for (gsize i = 0; i < count; ++i) {
      GVariant* item = g_variant_get_child_value(plain, i);
      GVariant* inner = unwrapped(item);
      json.push_back(scalar_json(inner));
      g_variant_unref(inner);
      g_variant_unref(item);
    }
  } else {
    json = scalar_json(plain);
  }
  g_variant_unref(plain);
  return json;
}

// A string-keyed map (a{sv}) whose values `entry` converts; other keys are skipped.
template <typename Convert>
Json map_json(GVariant* map, Convert entry) {
  Json json = Json::object();
  // The star admits any value type, so a{ss} passes as well as a{sv}. Anything else gives an empty
  // object before a key is read as text.
  if (g_variant_is_of_type(map, G_VARIANT_TYPE("a{s*}")) == FALSE) return json;
  const gsize count = std::min(g_variant_n_children(map), kMostItems);
  for (gsize i = 0; i < count; ++i) {
    GVariant* item = g_variant_get_child_value(map, i);
    GVariant* key = g_variant_get_child_value(item, 0);
    GVariant* value = g_variant_get_child_value(item, 1);
    // A key that occurs twice keeps its last value.
    json[g_variant_get_string(key, nullptr)] = entry(value);
    g_variant_unref(value);
    g_variant_unref(key);
    g_variant_unref(item);
  }
  return json;
}

// A property's value: a single value, a list of them, or a map of those (Metadata).
Json property_json(GVariant* value) {
  GVariant* plain = unwrapped(value);
  // The map has to be tested first: to GVariant a map is also an array, and leaf_json() would turn
  // its entries into a list of nulls.
  Json json =
      g_variant_is_of_type(plain, G_VARIANT_TYPE("a{s*}")) != FALSE ? map_json(plain, leaf_json) : leaf_json(plain);
  g_variant_unref(plain);
  return json;
}

// A set of properties (a{sv}, as GetAll and PropertiesChanged give them) as a JSON object.
Json properties_json(GVariant* properties) { return map_json(properties, property_json); }

// Hands the page one event as `corvane:players`.
void tell_page(const Json& event) {
  // Without a view the event is dropped, not kept for later.
  if (client().view == nullptr) return;
  const std::string script = bridge::player_event_script(event);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(client().view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void tell_page(const std::vector<Json>& events) {
  for (const Json& event : events) tell_page(event);
}

// Runs what waited for the first listing (or for the client's failure).
void settle(Phase phase, std::string failure = {}) {
  // Only the first outcome counts; a client that has already failed or stopped keeps its phase and
  // its text.
  if (!live()) return;
  // Phase and text are set before the waiting requests run, since act() chooses their answer by
  // them.
  client().phase = phase;
  client().failure = std::move(failure);
  // Taken out of the client first, so each closure runs once and the loop does not walk a vector
  // that can still change.
  auto waiting = std::exchange(client().when_ready, {});
  for (auto& run : waiting) run();
}

// Called wherever the count may have reached 0. The phase becomes Ready only when the names are in
// and no lookup or read of the first listing is open.
void check_listed() {
  if (client().phase == Phase::Connecting && client().names_listed && client().initial_pending == 0) {
    settle(Phase::Ready);
  }
}

std::string error_text(const GError* error) {
  // Stripping rewrites the message in place, so it works on a copy. "GDBus.Error:a.b.C: No such
  // track" becomes "No such track".
  GError* copy = g_error_copy(error);
  g_dbus_error_strip_remote_error(copy);
  std::string text = copy->message != nullptr ? copy->message : "unknown error";
  g_error_free(copy);
  return text;
}

// Declared ahead because the calls form a circle: changed() may start a read, whose answer comes
// back through on_property() to changed().
void changed(const std::string& owner, std::string_view interface, const Json& properties);

// One property read again (invalidated, or the position after a change).
struct PropertyRead {
  std::string owner;
  std::string interface;
  std::string name;
};

void on_property(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the request's data at once, so it is freed on every way out.
  const std::unique_ptr<PropertyRead> read(static_cast<PropertyRead*>(data));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) return;  // gone, or it does not have it: nothing changes
  if (live()) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A pair that starts with a text makes a JSON object, so the value goes in as a set of one
    // property, just like an announced change.
    changed(read->owner, read->interface, Json{{read->name, property_json(value)}});
    g_variant_unref(value);
  }
  g_variant_unref(reply);
}

// Needs the connection stored by on_bus(). The data passes to on_property(), which GLib also calls
// when the call fails or is cancelled.
void read_property(const std::string& owner, const std::string& interface, const std::string& name) {
  g_dbus_connection_call(client().bus, owner.c_str(), kPath, kProperties, "Get",
                         g_variant_new("(ss)", interface.c_str(), name.c_str()), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallMs, client().cancellable, on_property,
                         new PropertyRead{owner, interface, name});
}

// Announced changes and values read back both come through here; the list works out the events and
// whether the position is needed.
void changed(const std::string& owner, std::string_view interface, const Json& properties) {
  auto change = client().list.changed(owner, interface, properties, now_ms());
  tell_page(change.events);
  // The position is not announced; after a start, a stop or a new track it is read again.
  if (change.read_position) read_property(owner, kPlayer, "Position");
}

// Reading a new player: both interfaces' properties, then the page hears of it.
struct Load {
  std::string name;
  std::string owner;
  bool initial = false;
  // One for each GetAll call; the answers may come in either order.
  int remaining = 2;
  // Stays false if the Player interface gave no answer. A failed read of the root interface merely
  // leaves its object empty.
  bool player_read = false;
  Json root = Json::object();
  Json player = Json::object();
};

// Each of the two calls owns one of these, and together they keep the shared Load alive until the
// second answer.
struct LoadPart {
  std::shared_ptr<Load> load;
  bool root = false;
};

void finish_load(Load& load) {
  if (!live()) return;
  if (load.player_read) {
    // Nothing is told to the page when the list returns no events.
    if (auto added = client().list.loaded(load.name, load.owner, load.root, load.player, now_ms())) tell_page(*added);
  } else if (const auto* player = client().list.find(load.name);
             player != nullptr && player->owner == load.owner && !player->ready) {
    // It answered nothing a player must have: not offered (unless it has changed hands meanwhile).
    client().list.left(load.name);
  }
  // Comes after the list has been updated, because check_listed() may run waiting requests at
  // once, and a List among them answers from that list.
  if (load.initial) {
    --client().initial_pending;
    check_listed();
  }
}

void on_all_properties(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<LoadPart> part(static_cast<LoadPart*>(data));
  Load& load = *part->load;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  // A failed call leaves its object empty but is still counted below; otherwise the first listing
  // would never finish.
  if (reply != nullptr) {
    GVariant* properties = g_variant_get_child_value(reply, 0);
    (part->root ? load.root : load.player) = properties_json(properties);
    if (!part->root) load.player_read = true;
    g_variant_unref(properties);
    g_variant_unref(reply);
  }
  if (--load.remaining == 0) finish_load(load);
}

void load_player(const std::string& name, const std::string& owner, bool initial) {
  auto load = std::make_shared<Load>();
  load->name = name;
  load->owner = owner;
  load->initial = initial;
  // Counted once for the pair of calls, and taken back once in finish_load().
  if (initial) ++client().initial_pending;
  for (const bool root : {true, false}) {
    // Addressed to the unique name, so both halves come from the same connection even if the
    // well-known name changes hands in between.
    g_dbus_connection_call(client().bus, owner.c_str(), kPath, kProperties, "GetAll",
                           g_variant_new("(s)", root ? kRoot : kPlayer), G_VARIANT_TYPE("(a{sv})"),
                           G_DBUS_CALL_FLAGS_NONE, kCallMs, client().cancellable, on_all_properties,
                           new LoadPart{load, root});
  }
}

void appeared(const std::string& name, const std::string& owner, bool initial) {
  if (client().list.appeared(name, owner)) load_player(name, owner, initial);
}

void on_name_owner(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::string> name(static_cast<std::string*>(data));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!live()) {
    if (reply != nullptr) g_variant_unref(reply);
    return;
  }
  // Before appeared(), which may count another read of the first listing.
  --client().initial_pending;
  // A name given up since the listing has no owner and yields an error: it drops out, with its
  // count already taken back.
  if (reply != nullptr) {
    const char* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    appeared(*name, owner, true);
    g_variant_unref(reply);
  }
  check_listed();
}

void on_names(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!live()) {
    if (reply != nullptr) g_variant_unref(reply);
    g_clear_error(&error);
    return;
  }
  if (reply == nullptr) {
    settle(Phase::Failed, "the session bus did not list its names: " + error_text(error));
    g_clear_error(&error);
    return;
  }
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  const char* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    if (!bridge::PlayerList::is_player_name(name)) continue;
    // Counted before its call is sent; on_name_owner() takes it back, whether or not an owner was
    // found.
    ++client().initial_pending;
    // The unique name is needed because signals carry it as their sender, and changes are matched
    // to players by it.
    g_dbus_connection_call(client().bus, kBusName, "/org/freedesktop/DBus", kBusName, "GetNameOwner",
                           g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallMs,
                           client().cancellable, on_name_owner, new std::string(name));
  }
  g_variant_iter_free(names);
  g_variant_unref(reply);
  // Set once all lookups are counted. With no player on the bus the count is 0, and the next line
  // makes the client Ready with an empty list.
  client().names_listed = true;
  check_listed();
}

void on_name_owner_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                           gpointer) {
  if (!live()) return;
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  // An empty owner means none. From "" to ":1.42" a player appears; from ":1.42" to ":1.50" both
  // branches run, so the old one leaves before the new one is read.
  if (*old_owner != '\0') {
    if (auto gone = client().list.left(name)) tell_page(*gone);
  }
  if (*new_owner != '\0') appeared(name, new_owner, false);
}

void on_properties_changed(GDBusConnection*, const char* sender, const char*, const char*, const char*,
                           GVariant* parameters, gpointer) {
  if (!live() || sender == nullptr) return;
  const char* interface = nullptr;
  GVariant* properties = nullptr;
  GVariantIter* invalidated = nullptr;
  g_variant_get(parameters, "(&s@a{sv}as)", &interface, &properties, &invalidated);
  // The values that came with the signal are applied before the rereads of the others are sent.
  changed(sender, interface, properties_json(properties));
  g_variant_unref(properties);
  // A property told as changed without its value is read again, for players of this list only.
  const bool known =
      std::ranges::any_of(client().list.players(), [&](const auto& entry) { return entry.second.owner == sender; });
  const char* name = nullptr;
  // Any program on the bus can send this signal, so an unlisted sender causes no calls. Of 40
  // names, 32 are read.
  for (std::size_t count = 0; known && count < kMostInvalidated && g_variant_iter_next(invalidated, "&s", &name);
       ++count) {
    read_property(sender, interface, name);
  }
  g_variant_iter_free(invalidated);
}

void on_seeked(GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant* parameters,
               gpointer) {
  if (!live() || sender == nullptr) return;
  gint64 position = 0;
  g_variant_get(parameters, "(x)", &position);
  // The moment of arrival goes in with the position, as the signal itself carries no time.
  tell_page(client().list.seeked(sender, position, now_ms()));
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  // The window may have closed while connecting. The connection is then released here, as
  // stop_players() has already run.
  if (!live()) {
    if (bus != nullptr) g_object_unref(bus);
    g_clear_error(&error);
    return;
  }
  if (bus == nullptr) {
    settle(Phase::Failed, "no session bus: " + error_text(error));
    g_clear_error(&error);
    return;
  }
  Client& c = client();
  // Takes over the reference; stop_players() releases it.
  c.bus = bus;
  // The media player this process publishes is on this same connection.
  c.list.set_own_owner(g_dbus_connection_get_unique_name(bus));
  // Followed before listing, so that no player slips between the two.
  c.subscriptions[0] = g_dbus_connection_signal_subscribe(
      bus, kBusName, kBusName, "NameOwnerChanged", "/org/freedesktop/DBus", kRoot,
      G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE, on_name_owner_changed, nullptr, nullptr);
  // The first argument of this signal is the interface that changed, so the namespace lets through
  // the root and Player interfaces. No sender is named, as players come and go.
  c.subscriptions[1] = g_dbus_connection_signal_subscribe(bus, nullptr, kProperties, "PropertiesChanged", kPath, kRoot,
                                                          G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
                                                          on_properties_changed, nullptr, nullptr);
  // The first argument here is a number, so there is no name to match; path and interface have to
  // do.
  c.subscriptions[2] = g_dbus_connection_signal_subscribe(bus, nullptr, kPlayer, "Seeked", kPath, nullptr,
                                                          G_DBUS_SIGNAL_FLAGS_NONE, on_seeked, nullptr, nullptr);
  g_dbus_connection_call(bus, kBusName, "/org/freedesktop/DBus", kBusName, "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallMs, c.cancellable, on_names, nullptr);
}

void start(Shell& shell) {
  Client& c = client();
  // Set before anything is asked of the bus, so that further requests queue up and on_bus() finds
  // the client live.
  c.phase = Phase::Connecting;
  if (Window* window = shell.find_window(config::kMainWindowLabel); window != nullptr && window->view != nullptr) {
    c.view = window->view;
    // Registers the address of the field itself, which stays valid because the client is static.
    // stop_players() must remove it with the same address.
    g_object_add_weak_pointer(G_OBJECT(c.view), reinterpret_cast<gpointer*>(&c.view));
  }
  c.cancellable = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, c.cancellable, on_bus, nullptr);
}

// What a failed call to a player tells the page.
std::string refusal(const GError* error, const char* property) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return kClosing;
  // All of these mean that the unique name, the player's object or the connection is no longer
  // there, so they share one text.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) {
    return std::string(bridge::kPlayerGone);
  }
  // The property is null for a plain method call; only a Set can be refused this way.
  if (property != nullptr && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY)) {
    return std::string("read-only property: ") + property;
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return "call refused: the player did not answer";
  return "call refused: " + error_text(error);
}

struct Sent {
  AnswerPtr answer;
  // Null or a string literal, so it needs no copy to outlive send().
  const char* property;
};

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    // Null says only that the player accepted the call. Its new state reaches the page through the
    // signals.
    sent->answer->give(Json(nullptr));
    return;
  }
  sent->answer->give(std::unexpected(refusal(error, sent->property)));
  g_error_free(error);
}

void send(const PlayerRequest& request, const AnswerPtr& answer) {
  const bridge::PlayerState* player = client().list.find(request.player);
  // The pointer may be null when the name is not in the list. Everything below except List
  // dereferences it, so it relies on this check having turned such requests away.
  if (auto refused = bridge::player_refusal(request, player)) {
    answer->give(std::unexpected(std::move(*refused)));
    return;
  }
  const char* interface = kPlayer;
  const char* method = nullptr;
  const char* property = nullptr;
  // Stays null for methods without arguments. Otherwise it is a floating reference, which the call
  // at the end takes over.
  GVariant* parameters = nullptr;
  switch (request.action) {
    case PlayerAction::Play:
      method = "Play";
      break;
    case PlayerAction::Pause:
      method = "Pause";
      break;
    case PlayerAction::PlayPause:
      method = "PlayPause";
      break;
    case PlayerAction::Next:
      method = "Next";
      break;
    case PlayerAction::Previous:
      method = "Previous";
      break;
    case PlayerAction::SetVolume:
    case PlayerAction::SetShuffle: {
      // Both are writes through the standard Properties interface: a volume of 0.5 goes out as the
      // Player interface's name, "Volume" and a variant holding 0.5.
      const bool volume = request.action == PlayerAction::SetVolume;
      interface = kProperties;
      method = "Set";
      property = volume ? "Volume" : "Shuffle";
      parameters =
          g_variant_new("(ssv)", kPlayer, property,
                        volume ? g_variant_new_double(request.volume) : g_variant_new_boolean(request.shuffle));
      break;
    }
    case PlayerAction::SetPosition:
      // The "o" format below requires a valid object path, so the id a player reported is checked
      // before it is used.
      if (g_variant_is_object_path(player->track_id.c_str()) == FALSE) {
        answer->give(std::unexpected(std::string("call refused: the player's track has no valid id")));
        return;
      }
      method = "SetPosition";
      parameters = g_variant_new("(ox)", player->track_id.c_str(), static_cast<gint64>(request.position_us));
      break;
    case PlayerAction::List:
      // Answered from the list kept here, without a call to the bus.
      answer->give(client().list.snapshot());
      return;
  }
  // To the unique name the list shows: a player that left and came back is a new one.
  g_dbus_connection_call(client().bus, player->owner.c_str(), kPath, interface, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kCallMs, client().cancellable, on_sent, new Sent{answer, property});
}

void act(const PlayerRequest& request, const AnswerPtr& answer) {
  switch (client().phase) {
    case Phase::Ready:
      send(request, answer);
      return;
    case Phase::Failed:
      answer->give(std::unexpected(client().failure));
      return;
    // Reached only when stopped: handle() has left Off by now and queues requests while
    // connecting, and settle() changes the phase before it runs them.
    default:
      answer->give(std::unexpected(std::string(kClosing)));
      return;
  }
}

gboolean on_request_bound(gpointer data) {
  (*static_cast<AnswerPtr*>(data))->give(std::unexpected(std::string("the session bus did not answer in time")));
  return G_SOURCE_REMOVE;
}

// Runs when the timer's source goes. The timer is not removed on an early answer, so an answer
// object can live for the full 6 seconds.
void drop_bound(gpointer data) { delete static_cast<AnswerPtr*>(data); }

void handle(Shell& shell, const PlayerRequest& request, const AnswerPtr& answer) {
  // The start only sends the first request to the bus, so the phase is Connecting afterwards and
  // this request joins the queue below.
  if (client().phase == Phase::Off) start(shell);
  // The first answer given counts: a late one after this bound is dropped.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kRequestMs, on_request_bound, new AnswerPtr(answer), drop_bound);
  if (client().phase == Phase::Connecting) {
    // Captured by value, since the closure outlives this call.
    client().when_ready.emplace_back([request, answer] { act(request, answer); });
    return;
  }
  act(request, answer);
}

}  // namespace

// Meant for threads other than the main one: the answer comes from callbacks of the main loop,
// which waiting there would hold up.
bridge::Result answer_player_request(Shell& shell, const bridge::PlayerRequest& request) {
  auto answer = std::make_shared<Answer>();
  // The answer is shared, so a task that runs late still has a valid one. The shell is held by
  // reference and must outlive the posted task.
  if (!post_to_main_thread([&shell, request, answer] { handle(shell, request, answer); })) {
    return std::unexpected(std::string(kClosing));
  }
  auto result = answer->wait();
  if (!result) return std::unexpected(std::string(kClosing));
  return std::move(*result);
}

void stop_players() {
  Client& c = client();
  const bool was_live = live();
  // Answers the requests still waiting for the listing with the closing text, and does so before
  // the cancel below, so that later callbacks find the client no longer live.
  if (was_live) settle(Phase::Stopped);
  // Also covers Off and Failed, which settle() leaves alone; a later request is then refused
  // instead of starting the client.
  c.phase = Phase::Stopped;
  if (c.cancellable != nullptr) {
    // Calls under way end with a cancelled error, which refusal() turns into the closing text for
    // the page.
    g_cancellable_cancel(c.cancellable);
    g_clear_object(&c.cancellable);
  }
  if (c.bus != nullptr) {
    // Unsubscribed while the connection is still held. An id of 0 was never subscribed.
    for (guint& id : c.subscriptions) {
      if (id != 0) g_dbus_connection_signal_unsubscribe(c.bus, id);
      id = 0;
    }
    g_clear_object(&c.bus);
  }
  // Without this GObject would still write to the field when the view goes.
  if (c.view != nullptr) g_object_remove_weak_pointer(G_OBJECT(c.view), reinterpret_cast<gpointer*>(&c.view));
  c.view = nullptr;
}

}  // namespace corvane::shell

/*
 * Puts the page's playback state on the session bus as an MPRIS media player and passes the
 * desktop's transport requests back to the page as script events. start_media_player asks for the
 * bus, and on_bus then registers the two interfaces and claims a name. Each new state from the
 * page replaces the stored one, and announce signals what differs from the one before. Property
 * reads are answered from that stored state, so they work without asking the page. One Player
 * object holds everything until stop_media_player takes it down.
 */
#include "shell/mpris.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/app_identity.hpp"

namespace corvane::shell {

namespace {

constexpr const char* kName = "org.mpris.MediaPlayer2.com.corvane.app";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// A position that differs from where the last one would have run to by more
// than this is a jump (a restarted entry), told with Seeked.
constexpr gint64 kJumpUs = 500'000;

// GDBus checks incoming calls against this description, so the handlers below see only the
// methods, argument types and properties listed here. A property added here also needs a branch in
// root_property or player_property, or reading it gives an error.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" type="x" name="Offset"/></method>
    <method name="SetPosition">
      <arg direction="in" type="o" name="TrackId"/><arg direction="in" type="x" name="Position"/>
    </method>
    <method name="OpenUri"><arg direction="in" type="s" name="Uri"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read">
      <annotation name="org.freedesktop.DBus.Property.EmitsChangedSignal" value="false"/>
    </property>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read">
      <annotation name="org.freedesktop.DBus.Property.EmitsChangedSignal" value="false"/>
    </property>
  </interface>
</node>)";

// What the page last said. `track` numbers the entry runs of this window, so
// a restarted or next entry is a new track for the desktop.
struct MediaState {
  std::string status = "Stopped";
  std::string title;
  std::string album;
  // Zero stands for no known length: position_now then applies no upper limit.
  gint64 length_us = 0;
  gint64 position_us = 0;
  std::int64_t track = 0;
  bool can_go_next = false;
  bool can_go_previous = false;
  bool can_play = false;
  bool can_pause = false;
  gint64 given_at = 0;  // monotonic µs when the position was given

  bool operator==(const MediaState&) const = default;
};

// The state shared by the bus callbacks and the public functions. Nothing here takes a lock, so
// all of them have to run on the GTK main thread.
struct Player {
  // Weak: cleared when the window or its view is destroyed, so a desktop's
  // call handled in the same turn as the close finds them gone.
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
  GDBusConnection* bus = nullptr;
  // Covers only the wait for the bus connection, so that on_bus cannot store a connection after
  // stop_media_player has run.
  GCancellable* cancellable = nullptr;
  GDBusNodeInfo* node = nullptr;
  // Registration ids of the exported interfaces, kept because unregistering needs them.
  std::vector<guint> objects;
  // Zero while no name has been asked for; otherwise the id of the latest request, plain or
  // fallback.
  guint owner = 0;
  bool fallback_tried = false;
  MediaState state;
};

// Made on first use: a namespace-scope one would be built before main, where
// an exception from its constructor could not be caught.
Player& player() {
  static Player instance;
  return instance;
}

// Works out the position from the last report, so the page need not send a steady stream of them.
// For example, 4,000,000 µs reported while playing and read 1,500,000 µs later gives 5,500,000, or
// 5,000,000 if that is the entry's length. Paused and stopped states return the reported position,
// kept within the same limits.
gint64 position_now(const MediaState& s) {
  gint64 at = s.position_us;
  if (s.status == "Playing") at += g_get_monotonic_time() - s.given_at;
  if (s.length_us > 0 && at > s.length_us) at = s.length_us;
  return at < 0 ? 0 : at;
}

GVariant* metadata(const MediaState& s) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // The title decides whether there is a track at all: with an empty one, album, length and track
  // number are left out too.
  if (s.title.empty()) {
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(kNoTrack));
    return g_variant_builder_end(&builder);
  }
  // The number becomes the last element of the object path, so track 3 is
  // "/com/corvane/app/entry/3" and a rerun of the same entry gets a path of its own.
  const std::string track = "/com/corvane/app/entry/" + std::to_string(s.track);
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
  g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(s.title.c_str()));
  if (!s.album.empty()) g_variant_builder_add(&builder, "{sv}", "xesam:album", g_variant_new_string(s.album.c_str()));
  g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(s.length_us));
  return g_variant_builder_end(&builder);
}

// Serves both property reads and the change signal in announce, so the two cannot disagree. The
// returned value is floating, and whoever receives it takes it over. An unknown name gives null,
// which on_get_property turns into a bus error.
GVariant* player_property(const MediaState& s, const char* name) {
  const std::string_view p = name;
  if (p == "PlaybackStatus") return g_variant_new_string(s.status.c_str());
  // Minimum and maximum equal the rate, which tells the desktop that the speed is fixed.
  if (p == "Rate" || p == "MinimumRate" || p == "MaximumRate" || p == "Volume") return g_variant_new_double(1.0);
  if (p == "Metadata") return metadata(s);
  if (p == "Position") return g_variant_new_int64(position_now(s));
  if (p == "CanGoNext") return g_variant_new_boolean(s.can_go_next);
  if (p == "CanGoPrevious") return g_variant_new_boolean(s.can_go_previous);
  if (p == "CanPlay") return g_variant_new_boolean(s.can_play);
  if (p == "CanPause") return g_variant_new_boolean(s.can_pause);
  if (p == "CanSeek") return g_variant_new_boolean(FALSE);
  if (p == "CanControl") return g_variant_new_boolean(TRUE);
  return nullptr;
}

GVariant* root_property(const char* name) {
  const std::string_view p = name;
  if (p == "CanQuit" || p == "HasTrackList") return g_variant_new_boolean(FALSE);
  if (p == "CanRaise") return g_variant_new_boolean(TRUE);
  if (p == "Identity") return g_variant_new_string("Corvane");
  if (p == "DesktopEntry") return g_variant_new_string(kApplicationId);
  if (p == "SupportedUriSchemes" || p == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char* interface, const char* name,
                          GError** error, gpointer) {
  // The vtable is registered for two interfaces only, so whatever is not the root one is the
  // player.
  GVariant* value =
      g_strcmp0(interface, kRootInterface) == 0 ? root_property(name) : player_property(player().state, name);
  if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
  return value;
}

// Rate and Volume are writable by the interface; the routine has neither.
gboolean on_set_property(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, GError**,
                         gpointer) {
  // Answering TRUE reports success to the caller, while the value is dropped and later reads still
  // give 1.0.
  return TRUE;
}

// Hands a desktop request to the page as the event `corvane:media`.
void tell_page(const char* action) {
  // The bus objects can outlive the view, so a request may arrive when there is no page left to
  // tell.
  if (player().view == nullptr) return;
  // The action is set between single quotes as it stands, so it has to be a plain word like those
  // in kActions. The script is sent without a callback: nothing waits for the page or learns
  // whether it acted.
  const std::string script =
      std::string("window.dispatchEvent(new CustomEvent('corvane:media',{detail:{action:'") + action + "'}}))";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(player().view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Every path has to answer the invocation exactly once, or the caller would wait until its call
// times out. Transport requests are answered as soon as they are passed on, before the page has
// acted; the result shows later through set_media_state.
void on_method_call(GDBusConnection*, const char*, const char*, const char* interface, const char* method, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer) {
  const std::string_view m = method;
  if (g_strcmp0(interface, kRootInterface) == 0) {
    // Quit also ends up here and is answered without effect, in line with CanQuit being false.
    if (m == "Raise" && player().window != nullptr) gtk_window_present(GTK_WINDOW(player().window));
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  static constexpr std::pair<std::string_view, const char*> kActions[] = {
      {"PlayPause", "playpause"}, {"Play", "play"}, {"Pause", "pause"},
      {"Stop", "stop"},           {"Next", "next"}, {"Previous", "previous"},
  };
  // The can_ flags are not consulted, so the page can receive "next" even when it last said there
  // is no next entry.
  for (const auto& [name, action] : kActions) {
    if (m == name) {
      tell_page(action);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
  }
  if (m == "OpenUri") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                          "Corvane opens no media");
    return;
  }
  // Seek and SetPosition: CanSeek is false, so they are ignored.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {on_method_call, on_get_property, on_set_property, {}};

void own(const std::string& name);

void on_name_lost(GDBusConnection* bus, const char* name, gpointer) {
  // A null bus means the connection itself is gone, where another name would not help. The flag
  // limits the fallback to one try, so losing the second name ends here instead of looping.
  if (bus == nullptr || player().fallback_tried) {
    std::fprintf(stderr, "Corvane: the media player name %s is not available\n", name);
    return;
  }
  // Another Corvane (one under test, say) has the plain name.
  player().fallback_tried = true;
  g_bus_unown_name(player().owner);
  // The process id keeps the name unique on this bus: process 1234 asks for the plain name
  // followed by ".instance1234".
  own(std::string(kName) + ".instance" + std::to_string(getpid()));
}

// Without queueing, a name that is already taken is reported to on_name_lost at once, which is
// what starts the fallback. With queueing this process would wait silently behind the other owner.
void own(const std::string& name) {
  player().owner = g_bus_own_name_on_connection(player().bus, name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                nullptr, on_name_lost, nullptr, nullptr);
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    // No session bus (or closing meanwhile): the window works as ever.
    g_clear_error(&error);
    return;
  }
  player().bus = bus;
  player().node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The objects are registered before the name is claimed, so a desktop that reacts to the new
  // name already finds them in place.
  for (GDBusInterfaceInfo** info = player().node->interfaces; *info != nullptr; ++info) {
    const guint id = g_dbus_connection_register_object(bus, kPath, *info, &kVTable, nullptr, nullptr, nullptr);
    if (id != 0) player().objects.push_back(id);
  }
  own(kName);
}

// Sends one PropertiesChanged signal for all the differences and, apart from that, Seeked for a
// jump. Position is never among the changed properties, as the introspection data says; clients
// run it on by themselves between signals.
void announce(const MediaState& before, const MediaState& after) {
  // A state given before the bus is there is not lost: it is already stored, and property reads
  // return it once the objects are registered.
  if (player().bus == nullptr) return;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  bool any = false;
  // The name has to be one that player_property knows, since its result goes straight into the
  // builder.
  auto add = [&](const char* name, bool differs) {
    if (!differs) return;
    g_variant_builder_add(&changed, "{sv}", name, player_property(after, name));
    any = true;
  };
  add("PlaybackStatus", before.status != after.status);
  add("Metadata", before.title != after.title || before.album != after.album || before.length_us != after.length_us ||
                      before.track != after.track);
  add("CanGoNext", before.can_go_next != after.can_go_next);
  add("CanGoPrevious", before.can_go_previous != after.can_go_previous);
  add("CanPlay", before.can_play != after.can_play);
  add("CanPause", before.can_pause != after.can_pause);
  if (any) {
    // Building the message uses up the builder. The null stands for an empty list of invalidated
    // properties, because the new values are sent along.
    g_dbus_connection_emit_signal(player().bus, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr), nullptr);
  } else {
    // No message took the builder over here, so its memory has to be released by hand.
    g_variant_builder_clear(&changed);
  }
  // The same entry run, its position not where it would have run to: seeked.
  const gint64 expected = position_now(before);
  // If 10,000,000 µs was reported while playing and the next report comes 2 s later, about
  // 12,000,000 is expected. A report of 12,100,000 is within the tolerance and stays silent; a
  // report of 0 is sent as Seeked. A new track number suppresses the signal, since the Metadata
  // change already tells of the new start.
  if (before.track == after.track && std::llabs(after.position_us - expected) > kJumpUs) {
    g_dbus_connection_emit_signal(player().bus, nullptr, kPath, kPlayerInterface, "Seeked",
                                  g_variant_new("(x)", after.position_us), nullptr);
  }
}

void on_window_gone(gpointer, GObject*) { player().window = nullptr; }
void on_view_gone(gpointer, GObject*) { player().view = nullptr; }

}  // namespace

// Returns before the bus is connected; on_bus does the rest from the main loop. Call
// stop_media_player before starting again, as a second start would add the weak references twice
// and overwrite the cancellable.
void start_media_player(GtkWidget* window, GtkWidget* view) {
  player().window = window;
  player().view = view;
  g_object_weak_ref(G_OBJECT(window), on_window_gone, nullptr);
  g_object_weak_ref(G_OBJECT(view), on_view_gone, nullptr);
  player().cancellable = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, player().cancellable, on_bus, nullptr);
}

// Returns an empty string on success, otherwise the reason for refusing. All members are read into
// a copy first, so a refused state leaves the stored one unchanged and announces nothing.
std::string set_media_state(const nlohmann::json& state) {
  if (!state.is_object()) return "the media state is not an object";
  MediaState next = player().state;
  try {
    next.status = state.value("status", std::string("Stopped"));
    if (next.status != "Playing" && next.status != "Paused" && next.status != "Stopped")
      return "unknown playback status: " + next.status;
    // A missing member takes its default, not its previous value, so the page has to send the full
    // state each time. Leaving out "canPlay", for instance, turns it off.
    next.title = state.value("title", std::string());
    next.album = state.value("album", std::string());
    next.length_us = state.value("lengthUs", gint64{0});
    next.position_us = state.value("positionUs", gint64{0});
    next.track = state.value("track", std::int64_t{0});
    next.can_go_next = state.value("canGoNext", false);
    next.can_go_previous = state.value("canGoPrevious", false);
    next.can_play = state.value("canPlay", false);
    next.can_pause = state.value("canPause", false);
  } catch (const nlohmann::json::exception& error) {
    return std::string("a media state member of the wrong type: ") + error.what();
  }
  // The time is set here, not by the page, because position_now measures from it with the same
  // monotonic clock.
  next.given_at = g_get_monotonic_time();
  const MediaState before = player().state;
  player().state = next;
  announce(before, next);
  return {};
}

// Returns to the stopped state without a title, so the desktop sees NoTrack and every can_ flag
// off.
void forget_media_state() {
  const MediaState before = player().state;
  MediaState gone;
  // A track of its own: the page's last position is no seek.
  gone.track = before.track + 1;
  gone.given_at = g_get_monotonic_time();
  player().state = gone;
  announce(before, gone);
}

// Takes everything down in the reverse order of the setup: the name goes first, so clients stop
// looking, then the objects, then the connection. Each step checks or clears what it uses, so a
// second call, or one made before the bus answered, does nothing harmful.
void stop_media_player() {
  if (player().cancellable != nullptr) {
    g_cancellable_cancel(player().cancellable);
    g_clear_object(&player().cancellable);
  }
  if (player().bus != nullptr) {
    if (player().owner != 0) g_bus_unown_name(player().owner);
    for (const guint id : player().objects) g_dbus_connection_unregister_object(player().bus, id);
    // The release of the name is only queued until now; flushing sends it before this process lets
    // go of the connection.
    g_dbus_connection_flush_sync(player().bus, nullptr, nullptr);
    g_clear_object(&player().bus);
  }
  player().objects.clear();
  player().owner = 0;
  if (player().node != nullptr) g_dbus_node_info_unref(player().node);
  player().node = nullptr;
  // A pointer that is still set means the widget is alive and its weak reference in place. For a
  // destroyed widget the callback has already cleared the pointer, and there is nothing left to
  // remove.
  if (player().view != nullptr) g_object_weak_unref(G_OBJECT(player().view), on_view_gone, nullptr);
  if (player().window != nullptr) g_object_weak_unref(G_OBJECT(player().window), on_window_gone, nullptr);
  player().view = nullptr;
  player().window = nullptr;
}

}  // namespace corvane::shell

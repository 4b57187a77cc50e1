#include "shell/appearance.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace corvane::shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

enum class ColorScheme : uint32_t { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

// The portal's value as it arrives: a uint32, wrapped in one more variant by Read.
// Anything else counts as no answer.
std::optional<ColorScheme> color_scheme_from_portal(GVariant* value) {
  if (value == nullptr) return std::nullopt;
  GVariant* inner = g_variant_ref(value);
  for (int depth = 0; depth < 3 && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT); ++depth) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  std::optional<ColorScheme> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    const uint32_t number = g_variant_get_uint32(inner);
    if (number <= 2) scheme = static_cast<ColorScheme>(number);
  }
  g_variant_unref(inner);
  return scheme;
}

// Reading the value once at start. ReadOne first (settings portal version 2);
// a portal that does not know it answers UnknownMethod, and Read is asked once.
// Any other answer, value or error, ends the reading: an owner of the portal's
// name without the settings interface answers UnknownMethod to Read too, and
// that is the end of it. Changes keep arriving through SettingChanged either way.
enum class Reading : std::uint8_t {
  NotStarted,
  AskingReadOne,
  AskingRead,
  Done,  // answered, or no answer to be had: never asked again
};

struct Follower {
  GDBusConnection* bus = nullptr;
  gboolean theme_prefers_dark = FALSE;  // GTK's own preference, used when the desktop has none
  Reading reading = Reading::NotStarted;
};

void apply(Follower& follower, ColorScheme scheme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean dark = follower.theme_prefers_dark;
  if (scheme == ColorScheme::PreferDark) dark = TRUE;
  if (scheme == ColorScheme::PreferLight) dark = FALSE;
  gboolean current = FALSE;
  g_object_get(settings, kPreferDark, &current, nullptr);
  if (current != dark) g_object_set(settings, kPreferDark, dark, nullptr);
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (g_str_equal(name_space, kNamespace) && g_str_equal(key, kKey)) {
    if (auto scheme = color_scheme_from_portal(value)) apply(*static_cast<Follower*>(data), *scheme);
  }
  g_variant_unref(value);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data);

void read(Follower* follower, Reading step) {
  follower->reading = step;
  const char* method = step == Reading::AskingReadOne ? "ReadOne" : "Read";
  g_dbus_connection_call(follower->bus, kPortalName, kPortalPath, kSettingsInterface, method,
                         g_variant_new("(ss)", kNamespace, kKey), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_read,
                         follower);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* follower = static_cast<Follower*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    // Portals before ReadOne (settings version 2) only have Read, which wraps the value once more.
    const bool try_read = follower->reading == Reading::AskingReadOne &&
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (try_read) {
      read(follower, Reading::AskingRead);
    } else {
      follower->reading = Reading::Done;
    }
    return;
  }
  follower->reading = Reading::Done;
  GVariant* value = g_variant_get_child_value(reply, 0);
  if (auto scheme = color_scheme_from_portal(value)) apply(*follower, *scheme);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* follower = static_cast<Follower*>(data);
  follower->bus = g_bus_get_finish(result, nullptr);
  if (follower->bus == nullptr) {  // no session bus: GTK's theme decides alone
    follower->reading = Reading::Done;
    return;
  }
  // Subscribe before reading, so a change between the two is not lost.
  g_dbus_connection_signal_subscribe(follower->bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath,
                                     kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, follower, nullptr);
  read(follower, Reading::AskingReadOne);
}

}  // namespace

void follow_desktop_color_scheme() {
  // Lives as long as the process: the subscription calls back into it.
  static Follower follower;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, kPreferDark, &follower.theme_prefers_dark, nullptr);
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, &follower);
}

}  // namespace corvane::shell

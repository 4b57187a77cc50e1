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

struct Follower {
  GDBusConnection* bus = nullptr;
  gboolean theme_prefers_dark = FALSE;  // GTK's own preference, used when the desktop has none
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

void read(Follower* follower, const char* method) {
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
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) read(follower, "Read");
    g_error_free(error);
    return;
  }
  GVariant* value = g_variant_get_child_value(reply, 0);
  if (auto scheme = color_scheme_from_portal(value)) apply(*follower, *scheme);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* follower = static_cast<Follower*>(data);
  follower->bus = g_bus_get_finish(result, nullptr);
  if (follower->bus == nullptr) return;  // no session bus: GTK's theme decides alone
  // Subscribe before reading, so a change between the two is not lost.
  g_dbus_connection_signal_subscribe(follower->bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath,
                                     kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, follower, nullptr);
  read(follower, "ReadOne");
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

#include "shell/instance.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop_actions.hpp"
#include "shell/page_events.hpp"
#include "support/config.hpp"

namespace corvane::shell {

namespace {

void present(GtkWindow* window) {
  // A later launch carries no input event of ours; window managers that prevent focus
  // stealing accept the X server's current time as the moment of the request.
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
#endif
  gtk_window_present_with_time(window, time);
}

void on_activate(GApplication*, gpointer data) { present(GTK_WINDOW(data)); }

// The window, once there, for the requests that bring it forward.
GtkWidget* const* window_of(gpointer data) { return static_cast<GtkWidget* const*>(data); }

void on_action(GSimpleAction* action, GVariant*, gpointer data) {
  const char* name = g_action_get_name(G_ACTION(action));
  send_page_event(kActionEvent, {{"action", name}});
  // The gym view is something to look at; the others work from wherever the person is.
  GtkWidget* window = *window_of(data);
  if (window != nullptr && std::string_view(name) == "gym") present(GTK_WINDOW(window));
}

void send_open(const std::string& path) { send_page_event(kOpenRoutineEvent, {{"path", path}}); }

void on_open(GApplication*, GFile** files, gint count, const char*, gpointer data) {
  for (gint i = 0; i < count; ++i) {
    char* path = g_file_get_path(files[i]);
    if (path == nullptr) {
      char* uri = g_file_get_uri(files[i]);
      std::fprintf(stderr, "Corvane opens only local files, not %s\n", uri);
      g_free(uri);
      continue;
    }
    send_open(path);
    g_free(path);
  }
  GtkWidget* window = *window_of(data);
  if (window != nullptr) present(GTK_WINDOW(window));
}

GApplicationFlags flags_for(Uniqueness uniqueness) {
  const int unique = uniqueness == Uniqueness::Own ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  return static_cast<GApplicationFlags>(unique | G_APPLICATION_HANDLES_OPEN);
}

// The running instance takes the request as the desktop's own would come: each
// action through the bus, the files as one Open.
void hand_over(GApplication* application, const LaunchRequest& launch) {
  for (const std::string& action : launch.actions)
    g_action_group_activate_action(G_ACTION_GROUP(application), action.c_str(), nullptr);
  if (!launch.files.empty()) {
    std::vector<GFile*> files;
    files.reserve(launch.files.size());
    for (const std::string& file : launch.files) files.push_back(g_file_new_for_commandline_arg(file.c_str()));
    g_application_open(application, files.data(), static_cast<gint>(files.size()), "");
    for (GFile* file : files) g_object_unref(file);
  }
  if (launch.actions.empty() && launch.files.empty()) g_application_activate(application);
}

}  // namespace

Instance::Instance(Uniqueness uniqueness, const LaunchRequest& launch) {
  application_ = gtk_application_new(config::kIdentifier, flags_for(uniqueness));
  // Exported with the registration, so a later launch and the desktop see them.
  for (const DesktopAction& desktop_action : kDesktopActions) {
    GSimpleAction* action = g_simple_action_new(desktop_action.name, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(on_action), &window_);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    g_object_unref(action);
  }
  g_signal_connect(application_, "open", G_CALLBACK(on_open), &window_);
  GError* error = nullptr;
  // Fails only on a bus that refuses the name outright; carry on as the only instance.
  const bool registered = g_application_register(G_APPLICATION(application_), nullptr, &error) != FALSE;
  g_clear_error(&error);
  if (registered && g_application_get_is_remote(G_APPLICATION(application_))) {
    hand_over(G_APPLICATION(application_), launch);
    // The requests are messages on the bus: send them before this process leaves.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    handed_over_ = true;
    return;
  }
  // This is the instance: the page takes the request once it is ready.
  for (const std::string& action : launch.actions) send_page_event(kActionEvent, {{"action", action}});
  for (const std::string& file : launch.files) {
    GFile* named = g_file_new_for_commandline_arg(file.c_str());
    char* path = g_file_get_path(named);
    if (path != nullptr) send_open(path);
    g_free(path);
    g_object_unref(named);
  }
}

void Instance::present_on_launch(GtkWidget* window) {
  window_ = window;
  g_signal_connect_object(application_, "activate", G_CALLBACK(on_activate), window, GConnectFlags{});
}

}  // namespace corvane::shell

#include "shell/instance.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "support/config.hpp"

namespace corvane::shell {

namespace {

void on_activate(GApplication*, gpointer data) {
  GtkWindow* window = GTK_WINDOW(data);
  // A later launch carries no input event of ours; window managers that prevent focus
  // stealing accept the X server's current time as the moment of the request.
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
#endif
  gtk_window_present_with_time(window, time);
}

}  // namespace

Instance::Instance(Uniqueness uniqueness) {
  const GApplicationFlags flags =
      uniqueness == Uniqueness::Own ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  application_ = gtk_application_new(config::kIdentifier, flags);
  GError* error = nullptr;
  // Fails only on a bus that refuses the name outright; carry on as the only instance.
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
    g_clear_error(&error);
    return;
  }
  if (g_application_get_is_remote(G_APPLICATION(application_))) {
    g_application_activate(G_APPLICATION(application_));
    // The request is a message on the bus: send it before this process leaves.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    handed_over_ = true;
  }
}

void Instance::present_on_launch(GtkWidget* window) {
  g_signal_connect_object(application_, "activate", G_CALLBACK(on_activate), window, GConnectFlags{});
}

}  // namespace corvane::shell

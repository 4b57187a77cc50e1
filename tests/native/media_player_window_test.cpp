// The routine's media player and the window it serves: a desktop's call that
// is handled as the window is being destroyed (the close and the call come in
// the same turn of the main loop) must find the window and its web view gone
// and touch neither. Needs a display and a session bus: the test starts an X
// server (Xvfb) and a bus of its own that can start nothing on demand, in a
// process of its own, so the session bus GLib keeps per process and GTK's
// display are this test's alone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "shell/mpris.hpp"

namespace corvane {
namespace {

constexpr const char* kPlayer = "org.mpris.MediaPlayer2.com.corvane.app";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";

// The first line a child writes on its standard output, or "" when it ends first.
std::string first_line(GSubprocess* child) {
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(child));
  char* line = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
  std::string text = line != nullptr ? line : "";
  g_free(line);
  g_object_unref(out);
  return text;
}

// A helper process that ends with this one, however it ends (a failed check
// ends it at once, a critical warning aborts it).
GSubprocess* start(const char* const* argv) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_child_setup(launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, nullptr);
  GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv, nullptr);
  g_object_unref(launcher);
  return child;
}

// Runs the main context until `done` or 10 s have passed.
template <typename Done>
bool iterate_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + (gint64{10} * G_USEC_PER_SEC);
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

struct Reply {
  bool arrived = false;
  std::string error;
};

// Calls `method` on the player from `client`, running the main context (where
// the player answers) until the reply.
Reply call_player(GDBusConnection* client, const char* interface, const char* method) {
  Reply reply;
  g_dbus_connection_call(
      client, kPlayer, kPath, interface, method, nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        GError* error = nullptr;
        GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (value != nullptr) g_variant_unref(value);
        if (error != nullptr) {
          r->error = error->message;
          g_error_free(error);
        }
        r->arrived = true;
      },
      &reply);
  iterate_until([&] { return reply.arrived; });
  return reply;
}

bool has_owner(GDBusConnection* client, const char* name) {
  GVariant* answer = g_dbus_connection_call_sync(client, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                 G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (answer == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(answer, "(b)", &owned);
  g_variant_unref(answer);
  return owned != FALSE;
}

// The whole check, in the child process; ends it with status 0 when it holds,
// else with a message on standard error and status 1.
[[noreturn]] void window_destroyed_then_called() {
  // A bus with an empty service folder: nothing installed here can be started.
  const std::filesystem::path folder =
      std::filesystem::path(g_get_tmp_dir()) / ("corvane-player-window-" + std::to_string(getpid()));
  auto fail = [&folder](const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::_Exit(1);
  };
  std::filesystem::create_directories(folder / "services");
  const std::string config_file = (folder / "bus.conf").string();
  std::ofstream(config_file)
      << "<busconfig><type>session</type><listen>unix:tmpdir=" << folder.string() << "</listen><servicedir>"
      << (folder / "services").string()
      << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  const std::string config_arg = "--config-file=" + config_file;
  const char* bus_argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr};
  GSubprocess* bus = start(bus_argv);
  const char* x_argv[] = {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr};
  GSubprocess* x_server = start(x_argv);
  if (bus == nullptr || x_server == nullptr) fail("dbus-daemon or Xvfb did not start");
  const std::string address = first_line(bus);
  const std::string display = first_line(x_server);
  if (address.empty() || display.empty()) fail("no bus address or display number");
  g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
  g_setenv("DISPLAY", (":" + display).c_str(), TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);  // no accessibility bus here
  if (!gtk_init_check(nullptr, nullptr)) fail("cannot open the display");
  // From here on a critical warning (a call on a destroyed widget) ends the test.
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  shell::start_media_player(window, view);

  GDBusConnection* client = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (client == nullptr) fail("cannot connect to the private bus");
  if (!iterate_until([&] { return has_owner(client, kPlayer); })) fail("the player never came on the bus");

  // The window closes (the view goes with it); the loop has not ended yet and
  // the player is still on the bus, as in the turn that handles the close. The
  // window object is kept alive here only to see whether it is shown again.
  g_object_ref(window);
  gtk_widget_destroy(window);

  const Reply raise = call_player(client, "org.mpris.MediaPlayer2", "Raise");
  if (!raise.arrived || !raise.error.empty()) fail("Raise was not answered: " + raise.error);
  if (gtk_widget_get_visible(window)) fail("Raise showed the destroyed window again");
  for (const char* method : {"PlayPause", "Next", "Stop"}) {
    const Reply reply = call_player(client, "org.mpris.MediaPlayer2.Player", method);
    if (!reply.arrived || !reply.error.empty()) fail(std::string(method) + " was not answered: " + reply.error);
  }

  shell::stop_media_player();
  g_object_unref(client);
  g_subprocess_force_exit(x_server);
  g_subprocess_force_exit(bus);
  std::filesystem::remove_all(folder);
  // No leak report for GTK's and WebKit's process-long allocations.
  std::_Exit(0);
}

TEST(MediaPlayerWindow, ACallAfterTheWindowIsDestroyedTouchesNeitherWindowNorView) {
  // The child starts afresh (GTK and WebKit threads must not be forked).
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(window_destroyed_then_called(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace corvane

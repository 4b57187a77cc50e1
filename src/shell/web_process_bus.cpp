#include "shell/web_process_bus.hpp"

#include <gio/gio.h>
#include <glib.h>

namespace corvane::shell {

namespace {
constexpr const char* kSessionBus = "DBUS_SESSION_BUS_ADDRESS";
}  // namespace

void settle_session_bus_address() {
  if (g_getenv(kSessionBus) != nullptr) return;
  // GLib's own first choice when it connects without an address: the runtime
  // folder's "bus" socket. (Its last resort, a bus started on demand for the X
  // display, is left to GLib: nothing is started here.)
  gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
  if (g_file_test(socket, G_FILE_TEST_EXISTS)) {
    gchar* escaped = g_dbus_address_escape_value(socket);
    gchar* address = g_strconcat("unix:path=", escaped, nullptr);
    g_setenv(kSessionBus, address, FALSE);
    g_free(address);
    g_free(escaped);
  }
  g_free(socket);
}

// "disabled:" is no transport GLib knows, so a connection fails at once rather
// than falling back to the session's usual socket, as an unset address would.
// Only an existing value is replaced (in place: no other thread's getenv can
// read a moved environment).
WithoutSessionBusForChildren::WithoutSessionBusForChildren() : saved_(g_strdup(g_getenv(kSessionBus))) {
  if (saved_ != nullptr) g_setenv(kSessionBus, "disabled:", TRUE);
}

WithoutSessionBusForChildren::~WithoutSessionBusForChildren() {
  if (saved_ != nullptr) g_setenv(kSessionBus, saved_, TRUE);
  g_free(saved_);
}

}  // namespace corvane::shell

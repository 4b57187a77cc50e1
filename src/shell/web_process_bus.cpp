#include "shell/web_process_bus.hpp"

#include <glib.h>

namespace corvane::shell {

namespace {
constexpr const char* kSessionBus = "DBUS_SESSION_BUS_ADDRESS";
}  // namespace

// "disabled:" is no transport GLib knows, so a connection fails at once rather
// than falling back to the session's usual socket, as an unset address would.
WithoutSessionBusForChildren::WithoutSessionBusForChildren() : saved_(g_strdup(g_getenv(kSessionBus))) {
  g_setenv(kSessionBus, "disabled:", TRUE);
}

WithoutSessionBusForChildren::~WithoutSessionBusForChildren() {
  if (saved_ != nullptr) {
    g_setenv(kSessionBus, saved_, TRUE);
  } else {
    g_unsetenv(kSessionBus);
  }
  g_free(saved_);
}

}  // namespace corvane::shell

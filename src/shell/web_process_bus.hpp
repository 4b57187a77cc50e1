#pragma once

namespace corvane::shell {

// Writes the session bus address GLib would use into the environment when none
// is set there and the session's socket exists, so that
// WithoutSessionBusForChildren later only replaces a value. Call it before GTK,
// GDBus and WebKit start threads: adding a variable reallocates the environment
// under any other thread's getenv (a font thread read freed memory and crashed).
void settle_session_bus_address();

// While alive, programs this process starts get no session bus: the web process
// WebKit starts then cannot put a media player of its own on the bus beside the
// routine's (WebKit offers no setting for it). The web process needs no session
// bus otherwise: the accessibility bus's address comes from this side. (The web
// process says once, when the page first plays sound, that it could not connect
// to the session bus: that is this.) The setting is given back when this ends,
// before anything here connects to the bus. With no address in the environment
// nothing is changed (then the web process finds no bus either, unless GLib
// starts one on demand for the X display).
class WithoutSessionBusForChildren {
 public:
  WithoutSessionBusForChildren();
  ~WithoutSessionBusForChildren();
  WithoutSessionBusForChildren(const WithoutSessionBusForChildren&) = delete;
  WithoutSessionBusForChildren& operator=(const WithoutSessionBusForChildren&) = delete;

 private:
  char* saved_;  // the address to give back, or null when nothing was changed
};

}  // namespace corvane::shell

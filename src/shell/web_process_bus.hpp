#pragma once

namespace corvane::shell {

// While alive, programs this process starts get no session bus: the web process
// WebKit starts then cannot put a media player of its own on the bus beside the
// routine's (WebKit offers no setting for it). The web process needs no session
// bus otherwise: the accessibility bus's address comes from this side. (The web
// process says once, when the page first plays sound, that it could not connect
// to the session bus: that is this.) The setting is given back when this ends,
// before anything here connects to the bus.
class WithoutSessionBusForChildren {
 public:
  WithoutSessionBusForChildren();
  ~WithoutSessionBusForChildren();
  WithoutSessionBusForChildren(const WithoutSessionBusForChildren&) = delete;
  WithoutSessionBusForChildren& operator=(const WithoutSessionBusForChildren&) = delete;

 private:
  char* saved_;  // the person's address, or null when none was set
};

}  // namespace corvane::shell

#pragma once
#include <chrono>
#include <memory>

using WebKitUserContentManager = struct _WebKitUserContentManager;

namespace corvane::shell {

class Shell;

// Carries page calls to the command table and answers back. Calls arrive as
// JSON text through the "corvane" script message handler; every answer is
// JSON text too ({"ok":true,"value":…} or {"ok":false,"error":"…"}), which
// the page's call function turns into a resolved or rejected promise.
class BridgeTransport {
 public:
  BridgeTransport(Shell& shell, WebKitUserContentManager* content);
  BridgeTransport(const BridgeTransport&) = delete;
  BridgeTransport& operator=(const BridgeTransport&) = delete;
  ~BridgeTransport();

  Shell& shell() { return shell_; }

  // Ends the long commands still running on workers (a sign-in waiting for
  // the browser, a refresh, a keyring call) and has the writes still queued
  // in order (routines waiting for a burst of changes to end) made at once,
  // on their workers. Called on the main thread as soon as the window has
  // closed, so the writes are under way while the rest of the close goes on;
  // shut_down does it if nobody did.
  void end_long_commands();

  // Waits until every long command has answered, so that none outlives the window
  // or runs under the process's exit-time clean-up. The wait ends 1.5 s after
  // `closed_at` (when the window closed), whatever else the close did
  // meanwhile: a worker still running then ends the process at once. Called
  // on the main thread once the window has closed.
  void shut_down(std::chrono::steady_clock::time_point closed_at = std::chrono::steady_clock::now());

  struct Workers;  // the worker pool of long commands and what it still runs; main thread only
  Workers* workers() { return workers_.get(); }

 private:
  Shell& shell_;
  std::unique_ptr<Workers> workers_;
  bool ended_ = false;  // end_long_commands has run
};

}  // namespace corvane::shell

#pragma once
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
  // the browser, a refresh, a keyring call) and waits until every worker has
  // finished, so that none outlives the window or runs under the process's
  // exit-time clean-up. The wait is bounded (1.5 s): a worker still running
  // then ends the process at once. Called on the main thread once the window
  // has closed.
  void shut_down();

  struct Workers;  // the worker threads of long commands; main thread only
  Workers* workers() { return workers_.get(); }

 private:
  Shell& shell_;
  std::unique_ptr<Workers> workers_;
};

}  // namespace corvane::shell

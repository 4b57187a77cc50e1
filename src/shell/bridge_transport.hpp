#pragma once
typedef struct _WebKitUserContentManager WebKitUserContentManager;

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

  Shell& shell() { return shell_; }

 private:
  Shell& shell_;
};

}  // namespace corvane::shell

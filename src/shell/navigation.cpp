#include "shell/navigation.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "app/config.hpp"
#include "bridge/opener_scope.hpp"
#include "shell/opener.hpp"

namespace corvane::shell {

namespace {

bool inside_app(const std::string& uri) {
  const std::string origin = config::kOrigin;
  return uri == origin || uri.starts_with(origin + "/") || uri.starts_with(origin + "?") ||
         uri.starts_with(origin + "#") || uri == "about:blank";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && inside_app(uri)) return FALSE;

  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && bridge::opener_may_open(uri)) {
    (void)open_with_default_handler(uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void watch_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace corvane::shell

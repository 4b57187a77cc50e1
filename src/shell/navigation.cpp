#include "shell/navigation.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "bridge/navigation_rules.hpp"
#include "bridge/opener_scope.hpp"
#include "shell/opener.hpp"
#include "support/config.hpp"

namespace corvane::shell {

namespace {

struct Rules {
  bool automation;
};

bool main_frame_may_show(std::string_view uri, const Rules& rules) {
  return bridge::main_frame_may_show(uri, rules.automation);
}

bool frame_may_load(std::string_view uri, const Rules& rules) { return bridge::frame_may_load(uri, rules.automation); }

std::string request_uri(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri != nullptr ? uri : "";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const Rules& rules = *static_cast<Rules*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // No second window: an outside address goes to the user's handler instead.
      const std::string uri = request_uri(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (bridge::opener_may_open(uri)) (void)open_with_default_handler(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // The decision does not tell the main frame from the others: a web address
      // passes here and the main frame is held to the page when its response arrives.
      if (frame_may_load(request_uri(WEBKIT_NAVIGATION_POLICY_DECISION(decision)), rules)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
      if (main_frame_may_show(uri != nullptr ? uri : "", rules)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Loads without a response (about:, data:) reach the main frame without the
// response step: stop them as they start, and should a document of elsewhere
// ever be committed, put the page back.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  const Rules& rules = *static_cast<Rules*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (main_frame_may_show(uri != nullptr ? uri : "", rules)) return;
  if (event == WEBKIT_LOAD_COMMITTED) {
    webkit_web_view_load_uri(view, config::kStartPage);
  } else {
    webkit_web_view_stop_loading(view);
  }
}

}  // namespace

void watch_navigation(WebKitWebView* view, bool automation) {
  auto* rules = new Rules{automation};
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), rules, nullptr, GConnectFlags{});
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(on_load_changed), rules,
      [](gpointer data, GClosure*) { delete static_cast<Rules*>(data); }, GConnectFlags{});
}

}  // namespace corvane::shell

/*
 * Fills a web context's notification permissions with one allowed origin and no refused ones, then
 * frees its own list and origin.
 */
#include "shell/notifications.hpp"

namespace corvane::shell {

void allow_page_notifications(WebKitWebContext* context, const char* page_uri) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(page_uri);
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
}

}  // namespace corvane::shell

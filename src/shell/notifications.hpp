#pragma once
#include <webkit2/webkit2.h>

namespace corvane::shell {

// Lets the app's own page (corvane://app) show desktop notifications without
// asking; every other origin is refused (a permission request nobody grants
// is denied).
void allow_page_notifications(WebKitWebContext* context, const char* page_uri);

}  // namespace corvane::shell

#pragma once
typedef struct _WebKitWebContext WebKitWebContext;

namespace corvane::shell {

// Serves the embedded page under corvane://app.
void register_scheme(WebKitWebContext* context);

}  // namespace corvane::shell

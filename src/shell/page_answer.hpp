#pragma once
#include <webkit2/webkit2.h>

#include <string>

namespace corvane::shell {

// Answers a call of the page with `text` (the encoded answer), made as a
// JavaScript string in `context`, the context the call came in. A large answer
// is made in a context of its own, dropped as soon as it is sent, and the
// process's allocator gives back what building it took.
void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text);

}  // namespace corvane::shell

#include "shell/page_answer.hpp"

#include <malloc.h>

#include <cstddef>

namespace corvane::shell {

namespace {

// Answers from this size on (the coach's synthesised phrases run to tens of
// MB; every other answer is a few KB at most) take the separate way.
constexpr std::size_t kLargeAnswer = std::size_t{1} << 20;

}  // namespace

void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  if (text.size() < kLargeAnswer) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return;
  }
  // In the window's shared context the string would stay on that context's
  // heap until the context has been idle for a while, which it never is while
  // a routine runs or the music panel polls. A context of its own is a virtual
  // machine of its own; dropping it frees its whole heap now. (WebKit's reply
  // still holds the text of some recent answers until the page's calls pause;
  // figures in the README's Performance section.)
  JSCContext* own = jsc_context_new();
  JSCValue* value = jsc_value_new_string(own, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_object_unref(own);
  // The answer was built on a worker, in that thread's allocator arena, which
  // keeps freed pages: hand them back.
  malloc_trim(0);
}

}  // namespace corvane::shell

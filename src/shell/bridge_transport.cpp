#include "shell/bridge_transport.hpp"

#include <webkit2/webkit2.h>

#include <thread>

#include "app/config.hpp"
#include "bridge/call_message.hpp"
#include "bridge/commands.hpp"
#include "shell/opener.hpp"
#include "shell/page_script.hpp"
#include "shell/shell.hpp"

namespace corvane::shell {

namespace {

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// An answer computed on a worker, carried back to the main thread.
struct LateAnswer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
};

gboolean deliver_late_answer(gpointer data) {
  auto* answer = static_cast<LateAnswer*>(data);
  reply_with(answer->reply, answer->context, answer->text);
  webkit_script_message_reply_unref(answer->reply);
  g_object_unref(answer->context);
  delete answer;
  return G_SOURCE_REMOVE;
}

bridge::AppHandle app_handle(Shell& shell) {
  return bridge::AppHandle{
      .window_size = [&shell]() -> std::expected<bridge::WindowSize, std::string> {
        Window* window = shell.find_window(config::kMainWindowLabel);
        if (window == nullptr) return std::unexpected("the window size cannot be read: no window");
        return shell.inner_size(*window);
      },
      .open_uri = open_with_default_handler,
  };
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* transport = static_cast<BridgeTransport*>(data);
  JSCContext* context = jsc_value_get_context(message);

  // Only our own top-level page knows the launch key; every other caller is refused.
  // Whatever the message holds, it is answered: nothing in it may end the process.
  char* raw = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
  auto decoded = bridge::decode_call(raw != nullptr ? raw : "", transport->shell().context().launch_key);
  g_free(raw);
  if (!decoded) {
    webkit_script_message_reply_return_error_message(reply, decoded.error().c_str());
    return TRUE;
  }
  const bridge::Call call = std::move(*decoded);

  auto outcome = bridge::dispatch(call, app_handle(transport->shell()));
  if (auto* result = std::get_if<bridge::Result>(&outcome)) {
    reply_with(reply, context, bridge::encode_answer(*result));
    return TRUE;
  }

  // A long command: answer later from the main thread, keep the window responsive meanwhile.
  auto job = std::get<bridge::Deferred>(std::move(outcome));
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  std::thread([job = std::move(job), reply, context]() {
    auto* answer = new LateAnswer{reply, context, bridge::encode_answer(job.run())};
    g_main_context_invoke(nullptr, deliver_late_answer, answer);
  }).detach();
  return TRUE;
}

}  // namespace

BridgeTransport::BridgeTransport(Shell& shell, WebKitUserContentManager* content) : shell_(shell) {
  const app::Context& context = shell.context();
  const std::string source = page_script(context.launch_key, context.page_settings);
  // The key goes only into the top-level documents of the page's own origin.
  const std::string pattern = std::string(config::kOrigin) + "/*";
  const char* const allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  g_signal_connect(content, "script-message-with-reply-received::corvane", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "corvane", nullptr);
}

}  // namespace corvane::shell

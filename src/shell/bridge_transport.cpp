#include "shell/bridge_transport.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "app/config.hpp"
#include "bridge/call_message.hpp"
#include "bridge/commands.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/inhibit.hpp"
#include "shell/mpris.hpp"
#include "shell/opener.hpp"
#include "shell/page_answer.hpp"
#include "shell/page_events.hpp"
#include "shell/page_script.hpp"
#include "shell/players.hpp"
#include "shell/save_dialog.hpp"
#include "shell/shell.hpp"
#include "shell/sleep_watch.hpp"

namespace corvane::shell {

namespace {

// How long after the window closed the process waits for the commands still running.
constexpr std::chrono::milliseconds kShutDownWait{1500};

}  // namespace

struct BridgeTransport::Workers {
  std::map<std::thread::id, std::thread> running;
};

namespace {

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  answer_page(reply, context, text);
}

// An answer computed on a worker, carried back to the main thread.
struct LateAnswer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
  BridgeTransport::Workers* workers;
  std::thread::id worker;
};

gboolean deliver_late_answer(gpointer data) {
  auto* answer = static_cast<LateAnswer*>(data);
  // The worker's last step was to send this: join it so that no thread is left behind.
  if (auto done = answer->workers->running.find(answer->worker); done != answer->workers->running.end()) {
    done->second.join();
    answer->workers->running.erase(done);
  }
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
        return Shell::inner_size(*window);
      },
      .open_uri = open_with_default_handler,
      // The page wants the screen awake exactly while a routine runs: a
      // suspend then waits for the page to pause, too.
      .keep_screen_awake =
          [](bool awake) {
            set_screen_awake(awake);
            delay_sleep_while_running(awake);
          },
      .save_text_as =
          [&shell](const std::string& title, const std::string& suggested_name, const std::string& text) {
            Window* window = shell.find_window(config::kMainWindowLabel);
            return save_text_as(window ? window->window : nullptr, title, suggested_name, text);
          },
      .media_state = set_media_state,
      .players = [&shell](const bridge::PlayerRequest& request) { return answer_player_request(shell, request); },
      // The first drawing is done: the desktop's shortcuts are asked for now,
      // off the start-up's path.
      .page_ready =
          [] {
            page_events_ready();
            start_global_shortcuts();
          },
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
  BridgeTransport::Workers* workers = transport->workers();
  std::thread worker([job = std::move(job), reply, context, workers]() {
    auto* answer =
        new LateAnswer{reply, context, bridge::encode_answer(job.run()), workers, std::this_thread::get_id()};
    // An idle source, not g_main_context_invoke: that one runs the function
    // right here when the main loop happens not to hold its context (as
    // during shut_down), and the answer must be given on the main thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_late_answer, answer, nullptr);
  });
  const auto id = worker.get_id();
  workers->running.emplace(id, std::move(worker));
  return TRUE;
}

}  // namespace

BridgeTransport::BridgeTransport(Shell& shell, WebKitUserContentManager* content)
    : shell_(shell), workers_(std::make_unique<Workers>()) {
  const app::Context& context = shell.context();
  const std::string source = page_script(context.launch_key, context.page_settings);
  // The key goes only into the top-level documents of the page's own origin.
  const std::string pattern = std::string(config::kOrigin) + "/*";
  const char* const allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  g_signal_connect(content, "script-message-with-reply-received::corvane", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "corvane", nullptr);
}

BridgeTransport::~BridgeTransport() { shut_down(); }

void BridgeTransport::end_long_commands() {
  if (ended_) return;
  ended_ = true;
  bridge::cancel_long_commands();
}

void BridgeTransport::shut_down(std::chrono::steady_clock::time_point closed_at) {
  end_long_commands();
  if (workers_->running.empty()) return;
  // Workers answer through the main loop, and a sign-in may be waiting for
  // the main thread to open the browser: serve the loop until the last
  // worker has delivered its answer and been joined, but not for long. A
  // cancelled request or keyring call ends within about a second; whatever
  // is still running then must not keep the process (and its one-instance
  // name) alive after the window has gone.
  const auto deadline = closed_at + kShutDownWait;
  while (!workers_->running.empty() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10'000);
  }
  if (workers_->running.empty()) return;
  std::fprintf(stderr, "Corvane: %zu command(s) still running at exit were abandoned\n", workers_->running.size());
  // Their threads would otherwise run on under the process's exit-time
  // clean-up (static destructors, the TLS library's own): leave at once.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace corvane::shell

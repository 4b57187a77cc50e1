#include "shell/bridge_transport.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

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
#include "support/config.hpp"

namespace corvane::shell {

namespace {

// How long after the window closed the process waits for the commands still running.
constexpr std::chrono::milliseconds kShutDownWait{1500};

}  // namespace

// Long commands run on a GLib thread pool without a limit: a command may wait
// for minutes (a sign-in for the browser, a write for its turn on its file), so
// none waits for a free thread, and threads left idle are kept a while for the
// next command instead of one new thread per command.
struct BridgeTransport::Workers {
  GThreadPool* pool = nullptr;
  std::size_t running = 0;  // jobs handed to the pool whose answer is not delivered yet
};

namespace {

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  answer_page(reply, context, text);
}

// A long command on its way through a worker, and its answer back to the main thread.
struct LateAnswer {
  bridge::Deferred job;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  BridgeTransport::Workers* workers;
  std::string text;
};

gboolean deliver_late_answer(gpointer data) {
  auto* answer = static_cast<LateAnswer*>(data);
  --answer->workers->running;
  reply_with(answer->reply, answer->context, answer->text);
  webkit_script_message_reply_unref(answer->reply);
  g_object_unref(answer->context);
  delete answer;
  return G_SOURCE_REMOVE;
}

// On a pool thread.
void run_late_answer(gpointer data, gpointer) {
  auto* answer = static_cast<LateAnswer*>(data);
  answer->text = bridge::encode_answer(answer->job.run());
  // An idle source, not g_main_context_invoke: that one runs the function
  // right here when the main loop happens not to hold its context (as
  // during shut_down), and the answer must be given on the main thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver_late_answer, answer, nullptr);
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
      .choose_file_to_open =
          [&shell](const std::string& title) {
            Window* window = shell.find_window(config::kMainWindowLabel);
            return choose_file_to_open(window ? window->window : nullptr, title);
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
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  BridgeTransport::Workers* workers = transport->workers();
  auto* answer = new LateAnswer{std::get<bridge::Deferred>(std::move(outcome)), reply, context, workers, {}};
  ++workers->running;
  // With no limit on the threads the push starts one when none is idle. When the
  // system cannot start one, the job stays queued for the next thread that frees up.
  GError* error = nullptr;
  if (!g_thread_pool_push(workers->pool, answer, &error)) {
    std::fprintf(stderr, "Corvane: no new worker thread (%s); the command waits for a free one\n", error->message);
    g_error_free(error);
  }
  return TRUE;
}

}  // namespace

BridgeTransport::BridgeTransport(Shell& shell, WebKitUserContentManager* content)
    : shell_(shell), workers_(std::make_unique<Workers>()) {
  // Shared with GLib's other pools: no thread starts before the first long command.
  workers_->pool = g_thread_pool_new(run_late_answer, nullptr, -1, FALSE, nullptr);
  const Context& context = shell.context();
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
  if (workers_->pool == nullptr) return;
  // Workers answer through the main loop, and a sign-in may be waiting for
  // the main thread to open the browser: serve the loop until the last
  // command has delivered its answer, but not for long. A
  // cancelled request or keyring call ends within about a second; whatever
  // is still running then must not keep the process (and its one-instance
  // name) alive after the window has gone.
  const auto deadline = closed_at + kShutDownWait;
  while (workers_->running > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10'000);
  }
  if (workers_->running == 0) {
    // Every job has answered: the pool's threads are idle, or just done.
    g_thread_pool_free(workers_->pool, FALSE, TRUE);
    workers_->pool = nullptr;
    return;
  }
  std::fprintf(stderr, "Corvane: %zu command(s) still running at exit were abandoned\n", workers_->running);
  // Their threads would otherwise run on under the process's exit-time
  // clean-up (static destructors, the TLS library's own): leave at once.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace corvane::shell

#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <optional>

#include "app/command_line.hpp"
#include "shell/shell.hpp"
#include "speech/speech.hpp"
#include "support/config.hpp"

namespace corvane::app {

namespace {

constexpr size_t kContextThreadStack = 8uz * 1024 * 1024;
constexpr int kFatalStatus = 1;
constexpr int kContextFailedStatus = 101;
constexpr int kUsageStatus = 2;

struct ContextJob {
  std::expected<Context, std::string> (*build)();
  std::optional<std::expected<Context, std::string>> result;
};

void* build_on_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->result = job->build();
  return nullptr;
}

// Fatal failures end the process from its main thread, by returning the status to
// main: exit() on another thread is not safe and skips the shell's clean-up.
int report(const Fatal& fatal) {
  std::fprintf(stderr, "Corvane: %s\n", fatal.text.c_str());
  return fatal.status;
}

}  // namespace

std::expected<Context, Fatal> build_context_on_big_stack(std::expected<Context, std::string> (*build)()) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  ContextJob job{build, std::nullopt};
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) return std::unexpected(Fatal{kFatalStatus, "unable to create thread with 8MiB stack"});
  pthread_join(thread, nullptr);
  std::string reason = "no result";
  if (job.result) {
    if (*job.result) return std::move(**job.result);
    reason = job.result->error();
  }
  return std::unexpected(Fatal{kContextFailedStatus, "the generated context failed during creation: " + reason});
}

std::expected<void, std::string> set_up_main_window(shell::Shell& shell) {
  std::printf("Corvane %s is starting\n", CORVANE_VERSION);  // the project's version, from the build
  std::fflush(stdout);
  shell::Window* main = shell.find_window(config::kMainWindowLabel);
  if (main == nullptr) return std::unexpected("no se encontró la ventana 'main'");
  shell::Shell::set_min_inner_size(*main, config::kWindowWidth, config::kWindowHeight);
  return {};
}

int run(std::span<const char* const> arguments) {
  auto line = parse_command_line(arguments);
  const bool answer_only = !line || line->help || line->version;
  // Before any thread starts: the speech engine's start-up sets the locale. A
  // run that only answers on the terminal does without it.
  if (!answer_only) speech::start_engine();
  // The context holds the language's catalogue, which the answers are in too.
  const auto context = build_context_on_big_stack(build_context);
  if (!context) return report(context.error());
  if (!line) {
    std::fprintf(stderr, "%s\n", explain(line.error()).c_str());
    return kUsageStatus;
  }
  if (line->help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (line->version) {
    std::printf("Corvane %s\n", CORVANE_VERSION);  // the project's version, from the build
    return 0;
  }
  shell::Shell shell(*context, std::move(line->launch));
  if (auto ran = shell.run(set_up_main_window); !ran) return report(Fatal{kFatalStatus, ran.error()});
  return 0;
}

}  // namespace corvane::app

#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/config.hpp"
#include "app/context.hpp"
#include "shell/shell.hpp"

namespace corvane::app {

namespace {

constexpr size_t kContextThreadStack = 8uz * 1024 * 1024;

struct ContextJob {
  std::optional<std::expected<Context, std::string>> result;
};

void* build_on_thread(void* data) {
  static_cast<ContextJob*>(data)->result = build_context();
  return nullptr;
}

// Builds the context on its own thread with an 8 MiB stack while this thread waits.
std::expected<Context, std::string> build_context_on_big_stack() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  ContextJob job;
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) return std::unexpected("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.result) return std::unexpected("the generated context failed during creation: no result");
  return std::move(*job.result);
}

void setup(shell::Shell& shell) {
  std::printf("Corvane %s is starting\n", config::kVersion);
  std::fflush(stdout);
  shell::Window* main = shell.find_window(config::kMainWindowLabel);
  // Shell::run has made the window before it calls this.
  if (main == nullptr) std::abort();
  shell::Shell::set_min_inner_size(*main, config::kWindowWidth, config::kWindowHeight);
}

}  // namespace

int run() {
  const auto context = build_context_on_big_stack();
  if (!context) {
    std::fprintf(stderr, "Corvane: %s\n", context.error().c_str());
    return 1;
  }
  shell::Shell shell(*context);
  return shell.run(setup);
}

}  // namespace corvane::app

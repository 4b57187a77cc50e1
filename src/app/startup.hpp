#pragma once
#include <expected>
#include <span>
#include <string>

#include "app/context.hpp"

namespace corvane::shell {
class Shell;
}

namespace corvane::app {

// A failure that ends start-up: the line for standard error and the exit status.
struct Fatal {
  int status;
  std::string text;
};

// Builds the context with `build` on a thread of its own with an 8 MiB stack while
// the calling thread waits. A failed build ends the process with status 101.
std::expected<Context, Fatal> build_context_on_big_stack(std::expected<Context, std::string> (*build)());

// The setup hook: the start-up line, then the main window's minimum size. The text
// says why start-up cannot go on.
std::expected<void, std::string> set_up_main_window(shell::Shell& shell);

// The whole life of the process: read the command line (`arguments`, after the
// program's name), build the context, open the window, run the loop. Gives the
// process's exit status: 2 for a command line that cannot be followed.
int run(std::span<const char* const> arguments);

}  // namespace corvane::app

#pragma once
// The web-view shell: the only code that knows GTK and WebKit.
#include <expected>
#include <functional>
#include <string>
#include <utility>

#include "bridge/commands.hpp"
#include "shell/context.hpp"
#include "shell/instance.hpp"

using GtkWidget = struct _GtkWidget;

namespace corvane::shell {

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
};

// Called once after the windows exist and before the loop handles input. A text
// ends start-up: the window closes and Shell::run gives the text back.
using SetupHook = std::function<std::expected<void, std::string>(class Shell&)>;

class Shell {
 public:
  // `launch` is what the command line asks of the window (or of the one
  // already running) besides opening it.
  explicit Shell(const Context& context, LaunchRequest launch = {}) : context_(context), launch_(std::move(launch)) {}

  // Creates the window "main", loads the start page, runs the setup hook, then
  // runs the event loop until the window closes. A text says why the application
  // could not run (no display, or the setup hook's own text).
  std::expected<void, std::string> run(const SetupHook& setup);

  Window* find_window(const std::string& label);

  // The window's inner size in physical pixels (the web view's allocation × scale).
  static std::expected<bridge::WindowSize, std::string> inner_size(const Window& window);

  // Sets the minimum inner size in physical pixels; kept right when the scale changes.
  static void set_min_inner_size(Window& window, int width, int height);

  const Context& context() const { return context_; }

 private:
  const Context& context_;
  LaunchRequest launch_;
  Window main_;
};

}  // namespace corvane::shell

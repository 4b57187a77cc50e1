#include "shell/opener.hpp"

#include <gio/gio.h>

#include <optional>

#include "shell/error_number.hpp"
#include "shell/main_thread.hpp"
#include "support/os_error.hpp"

namespace corvane::shell {

namespace {

// A failure reaches the page in the operating system's form, "<text> (os error N)",
// wherever GIO's error stands for an errno; GIO's own message otherwise.
std::expected<void, std::string> open_now(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  const std::optional<int> error_number = errno_of(error);
  std::string text = error_number ? os_error_text(*error_number) : std::string(error->message);
  g_error_free(error);
  return std::unexpected(std::move(text));
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(const std::string& uri) {
  if (g_main_context_is_owner(g_main_context_default())) return open_now(uri);
  auto opened = run_on_main_thread<std::expected<void, std::string>>([uri] { return open_now(uri); });
  if (!opened) return std::unexpected("the window is closed: nothing can be opened");
  return *opened;
}

}  // namespace corvane::shell

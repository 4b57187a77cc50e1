#include "shell/opener.hpp"

#include <gio/gio.h>

#include <future>

namespace corvane::shell {

namespace {

std::expected<void, std::string> open_now(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string text = error->message;
  g_error_free(error);
  return std::unexpected(text);
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(const std::string& uri) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) return open_now(uri);

  struct Request {
    std::string uri;
    std::promise<std::expected<void, std::string>> done;
  } request{uri, {}};
  auto answer = request.done.get_future();
  g_main_context_invoke(
      main,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Request*>(data);
        r->done.set_value(open_now(r->uri));
        return G_SOURCE_REMOVE;
      },
      &request);
  return answer.get();
}

}  // namespace corvane::shell

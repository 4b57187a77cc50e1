#include "shell/opener.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <future>
#include <optional>
#include <span>

#include "support/os_error.hpp"

namespace corvane::shell {

namespace {

struct ErrnoOf {
  int code;
  int error_number;
};

// GIO's error codes that stand for one operating-system error (the reverse of
// g_io_error_from_errno); the others (FAILED, NOT_REGULAR_FILE, …) stand for none.
constexpr ErrnoOf kIoErrors[] = {
    {G_IO_ERROR_NOT_FOUND, ENOENT},
    {G_IO_ERROR_EXISTS, EEXIST},
    {G_IO_ERROR_IS_DIRECTORY, EISDIR},
    {G_IO_ERROR_NOT_DIRECTORY, ENOTDIR},
    {G_IO_ERROR_NOT_EMPTY, ENOTEMPTY},
    {G_IO_ERROR_FILENAME_TOO_LONG, ENAMETOOLONG},
    {G_IO_ERROR_TOO_MANY_LINKS, ELOOP},
    {G_IO_ERROR_NO_SPACE, ENOSPC},
    {G_IO_ERROR_INVALID_ARGUMENT, EINVAL},
    {G_IO_ERROR_PERMISSION_DENIED, EACCES},
    {G_IO_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {G_IO_ERROR_CANCELLED, ECANCELED},
    {G_IO_ERROR_READ_ONLY, EROFS},
    {G_IO_ERROR_TIMED_OUT, ETIMEDOUT},
    {G_IO_ERROR_BUSY, EBUSY},
    {G_IO_ERROR_WOULD_BLOCK, EAGAIN},
    {G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {G_IO_ERROR_ADDRESS_IN_USE, EADDRINUSE},
    {G_IO_ERROR_HOST_UNREACHABLE, EHOSTUNREACH},
    {G_IO_ERROR_NETWORK_UNREACHABLE, ENETUNREACH},
    {G_IO_ERROR_CONNECTION_REFUSED, ECONNREFUSED},
    {G_IO_ERROR_BROKEN_PIPE, EPIPE},
    {G_IO_ERROR_CONNECTION_CLOSED, ECONNRESET},
    {G_IO_ERROR_NOT_CONNECTED, ENOTCONN},
    {G_IO_ERROR_MESSAGE_TOO_LARGE, EMSGSIZE},
    {G_IO_ERROR_NO_SUCH_DEVICE, ENODEV},
};

// Starting the handler failed in exec or before it: each code names its errno.
constexpr ErrnoOf kSpawnErrors[] = {
    {G_SPAWN_ERROR_ACCES, EACCES},
    {G_SPAWN_ERROR_PERM, EPERM},
    {G_SPAWN_ERROR_TOO_BIG, E2BIG},
    {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_SPAWN_ERROR_NOENT, ENOENT},
    {G_SPAWN_ERROR_NOMEM, ENOMEM},
    {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
    {G_SPAWN_ERROR_LOOP, ELOOP},
    {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
    {G_SPAWN_ERROR_IO, EIO},
    {G_SPAWN_ERROR_NFILE, ENFILE},
    {G_SPAWN_ERROR_MFILE, EMFILE},
    {G_SPAWN_ERROR_INVAL, EINVAL},
    {G_SPAWN_ERROR_ISDIR, EISDIR},
    {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
};

std::optional<int> errno_of(const GError* error) {
  auto find = [&](std::span<const ErrnoOf> table) -> std::optional<int> {
    for (const auto& entry : table) {
      if (entry.code == error->code) return entry.error_number;
    }
    return std::nullopt;
  };
  if (error->domain == G_IO_ERROR) return find(kIoErrors);
  if (error->domain == G_SPAWN_ERROR) return find(kSpawnErrors);
  if (error->domain == G_FILE_ERROR && error->code != G_FILE_ERROR_FAILED) {
    // GLib has no reverse of g_file_error_from_errno; try every errno it could have come from.
    for (int candidate = 1; candidate < 134; ++candidate) {
      if (g_file_error_from_errno(candidate) == error->code) return candidate;
    }
  }
  return std::nullopt;
}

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

/*
 * Repeats the system's read and write calls until all bytes are moved, since one call may move
 * fewer than asked. read_whole_file opens the path, leaves the reading to read_all and tells a
 * missing file apart from a failure.
 */
#include "storage/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/os_error.hpp"
#include "support/unique_fd.hpp"

namespace corvane::storage {

std::expected<void, std::string> write_all(int fd, std::string_view text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      // The signal came before any byte was moved, so the same request is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error_text());
    }
    if (n == 0) return std::unexpected("failed to write whole buffer");
    // After 4 of 10 bytes, the next call starts at offset 4 and asks for 6.
    written += static_cast<size_t>(n);
  }
  return {};
}

std::expected<std::string, std::string> read_all(int fd) {
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error_text());
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

std::expected<std::optional<std::string>, std::string> read_whole_file(const std::filesystem::path& path) {
  support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    // A missing parent folder gives ENOENT too, so it also counts as no file.
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(last_os_error_text());
  }
  auto text = read_all(fd.get());
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

}  // namespace corvane::storage

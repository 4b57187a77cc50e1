#include "storage/list_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/os_error.hpp"
#include "support/utf8.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInvalidName = "invalid file name";

// Creates `dir` and its missing parents, each readable by the user only.
std::expected<void, std::string> make_directories(const fs::path& dir) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(last_os_error_text());
  }
  return {};
}

}  // namespace

std::expected<fs::path, std::string> ensure_app_data_dir() {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  struct stat info;
  // An existing entry is used as it is, whatever kind it is; failures show up at the file.
  if (::stat(dir->c_str(), &info) != 0) {
    if (auto made = make_directories(*dir); !made) return std::unexpected(made.error());
  }
  return dir;
}

namespace {

std::expected<void, std::string> write_all(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error_text());
    }
    if (n == 0) return std::unexpected("failed to write whole buffer");
    written += static_cast<size_t>(n);
  }
  return {};
}

std::expected<void, std::string> replace_file(const fs::path& path, const std::string& text) {
  std::string temp = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error_text());

  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    ::unlink(temp.c_str());
    return std::unexpected(std::move(error));
  };
  auto written = write_all(fd, text);
  if (!written) {
    ::close(fd);
    return fail(written.error());
  }
  // The text must be on disk before the rename makes it the list file.
  if (::fsync(fd) != 0) {
    const std::string error = last_os_error_text();
    ::close(fd);
    return fail(error);
  }
  if (::close(fd) != 0) return fail(last_os_error_text());
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace

bool is_bare_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::expected<fs::path, std::string> app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && fs::path(data_home).is_absolute()) return fs::path(data_home) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute()) {
    return fs::path(home) / ".local" / "share" / kAppIdentifier;
  }
  return std::unexpected("unknown path");
}

std::expected<void, std::string> create_file_list(const std::string& text, const std::string& name_file) {
  if (!is_bare_file_name(name_file)) return std::unexpected(kInvalidName);
  auto dir = ensure_app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return replace_file(*dir / name_file, text);
}

std::expected<std::string, std::string> read_file_list(const std::string& name_file) {
  if (!is_bare_file_name(name_file)) return std::unexpected(kInvalidName);
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  const fs::path path = *dir / name_file;

  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (auto created = create_file_list("", name_file); !created) return std::unexpected(created.error());
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error_text());
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string error = last_os_error_text();
      ::close(fd);
      return std::unexpected(error);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

}  // namespace corvane::storage

#include "storage/list_file.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "storage/atomic_file.hpp"
#include "support/os_error.hpp"
#include "support/unique_fd.hpp"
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

bool is_bare_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

namespace {

// The user's home: $HOME when it names an absolute folder, else the user database's entry.
std::optional<fs::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home);
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

// $<variable>/com.corvane.app when the variable names an absolute folder, else
// <home>/<fallback>/com.corvane.app. Never a shared folder such as /tmp.
std::expected<fs::path, std::string> user_dir(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && fs::path(value).is_absolute()) return fs::path(value) / kAppIdentifier;
  auto home = home_dir();
  if (!home) return std::unexpected("unknown path");
  return *home / fallback / kAppIdentifier;
}

}  // namespace

std::expected<fs::path, std::string> app_data_dir() { return user_dir("XDG_DATA_HOME", ".local/share"); }

std::expected<fs::path, std::string> app_cache_dir() { return user_dir("XDG_CACHE_HOME", ".cache"); }

std::expected<void, std::string> create_file_list(const std::string& text, const std::string& name_file) {
  if (!is_bare_file_name(name_file)) return std::unexpected(kInvalidName);
  auto dir = ensure_app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return replace_file(*dir, name_file, text);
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
  support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(last_os_error_text());
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error_text());
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

}  // namespace corvane::storage

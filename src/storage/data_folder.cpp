#include "storage/data_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "support/os_error.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

namespace {

// Creates `dir` and its missing parents, each readable by the user only.
std::expected<void, std::string> make_directories(const fs::path& dir) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(last_os_error_text());
  }
  return {};
}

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

std::expected<fs::path, std::string> app_config_dir() { return user_dir("XDG_CONFIG_HOME", ".config"); }

namespace {

std::expected<fs::path, std::string> ensure_dir(std::expected<fs::path, std::string> dir) {
  if (!dir) return std::unexpected(dir.error());
  struct stat info;
  // An existing entry is used as it is, whatever kind it is; failures show up at the file.
  if (::stat(dir->c_str(), &info) != 0) {
    if (auto made = make_directories(*dir); !made) return std::unexpected(made.error());
  }
  return dir;
}

}  // namespace

std::expected<fs::path, std::string> ensure_app_data_dir() { return ensure_dir(app_data_dir()); }

std::expected<fs::path, std::string> ensure_app_config_dir() { return ensure_dir(app_config_dir()); }

}  // namespace corvane::storage

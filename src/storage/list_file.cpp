#include "storage/list_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// Temporary files are named ".list:" + 6 random letters. A ":" can be in no
// list file's name, so the clean-up below can never take a list file for one.
constexpr std::string_view kTempPrefix = ".list:";
constexpr size_t kTempNameSize = 12;

// Removes the temporary files that an interrupted write (a crash, a kill, a
// power cut) left behind. A writer holds a lock on its temporary file until
// the rename, so a file whose lock can be taken belongs to no live writer.
void remove_abandoned_temp_files(int dir_fd) {
  const int scan_fd = ::dup(dir_fd);
  if (scan_fd < 0) return;
  DIR* dir = ::fdopendir(scan_fd);
  if (dir == nullptr) {
    ::close(scan_fd);
    return;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kTempPrefix) || name.size() != kTempNameSize) continue;
    support::UniqueFd file(::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat held, named;
    if (::fstat(file.get(), &held) == 0 && ::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// Creates a new temporary file in the folder, already locked, and answers its name.
std::expected<std::pair<support::UniqueFd, std::string>, std::string> create_temp_file(int dir_fd) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTempNameSize - kTempPrefix.size()];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      return std::unexpected(last_os_error_text());
    }
    std::string name(kTempPrefix);
    for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    support::UniqueFd fd(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_os_error_text());
    }
    if (::flock(fd.get(), LOCK_EX) != 0) {
      const std::string error = last_os_error_text();
      ::unlinkat(dir_fd, name.c_str(), 0);
      return std::unexpected(error);
    }
    return std::pair{std::move(fd), std::move(name)};
  }
  return std::unexpected(os_error_text(EEXIST));
}

// Writes the whole text to a temporary file, makes it durable, then renames it
// over the list file and makes the rename durable: at every moment the list
// file holds either the old text or the new one, whole.
std::expected<void, std::string> replace_file(const fs::path& dir, const std::string& name, const std::string& text) {
  support::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(last_os_error_text());
  remove_abandoned_temp_files(dir_fd.get());

  auto temp = create_temp_file(dir_fd.get());
  if (!temp) return std::unexpected(temp.error());
  auto& [fd, temp_name] = *temp;
  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    ::unlinkat(dir_fd.get(), temp_name.c_str(), 0);
    return std::unexpected(std::move(error));
  };

  if (auto written = write_all(fd.get(), text); !written) return fail(written.error());
  // The text must be on disk before the rename makes it the list file.
  if (::fsync(fd.get()) != 0) return fail(last_os_error_text());
  if (::renameat(dir_fd.get(), temp_name.c_str(), dir_fd.get(), name.c_str()) != 0) return fail(last_os_error_text());
  // And the rename itself must be on disk before the call reports success.
  if (::fsync(dir_fd.get()) != 0) return std::unexpected(last_os_error_text());
  if (::close(fd.release()) != 0) return std::unexpected(last_os_error_text());
  return {};
}

}  // namespace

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

#include "storage/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "storage/whole_file.hpp"
#include "support/os_error.hpp"
#include "support/unique_fd.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

namespace {

// Temporary files are named ".list:" + 6 random letters. A ":" can be in no
// stored file's name, so the clean-up below can never take a stored file for one.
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

}  // namespace

// Writes the whole text to a temporary file, makes it durable, then renames it
// over the file and makes the rename durable: at every moment the file holds
// either the old text or the new one, whole.
std::expected<void, std::string> replace_file(const fs::path& dir, const std::string& name, const std::string& text) {
  support::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(last_os_error_text());
  remove_abandoned_temp_files(dir_fd.get());

  auto temp = create_temp_file(dir_fd.get());
  if (!temp) return std::unexpected(temp.error());
  support::UniqueFd& fd = temp->first;
  const std::string& temp_name = temp->second;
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

}  // namespace corvane::storage

#include "storage/damaged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2, RENAME_NOREPLACE (glibc's <stdio.h>)
#include <ctime>

#include "storage/data_folder.hpp"
#include "support/os_error.hpp"
#include "support/unique_fd.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

namespace {

constexpr int kMostCopies = 1000;

// Errors that say the file system cannot do a move this way (rather than that
// this move failed): the next way is tried.
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Renames `from` to `to` in the folder unless `to` exists (EEXIST then).
// Answers 0 or the error number.
int move_without_replacing(int dir_fd, const char* from, const char* to, MoveAside way) {
  if (way == MoveAside::NoReplaceRename) {
    if (::renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (!unsupported(errno)) return errno;
    way = MoveAside::Link;
  }
  if (way == MoveAside::Link) {
    // The link fails when the name is taken.
    if (::linkat(dir_fd, from, dir_fd, to, 0) == 0) {
      if (::unlinkat(dir_fd, from, 0) == 0) return 0;
      const int error = errno;
      ::unlinkat(dir_fd, to, 0);  // the file stays where it was, under its one name
      return error;
    }
    // EPERM: a file system without hard links (or one that forbids them here).
    if (!unsupported(errno) && errno != EPERM) return errno;
  }
  // Only this call creates the name, exclusively, so no earlier copy can be
  // under it when the rename replaces it.
  support::UniqueFd reserved(::openat(dir_fd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!reserved) return errno;
  if (::renameat(dir_fd, from, dir_fd, to) == 0) return 0;
  const int error = errno;
  ::unlinkat(dir_fd, to, 0);
  return error;
}

std::string local_stamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::expected<fs::path, std::string> set_aside_damaged_in(const fs::path& dir, const std::string& name,
                                                          const std::string& stamp, MoveAside first) {
  support::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(last_os_error_text());
  const std::string base = name + ".damaged-" + stamp;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    const std::string aside = copy == 1 ? base : base + "-" + std::to_string(copy);
    const int error = move_without_replacing(dir_fd.get(), name.c_str(), aside.c_str(), first);
    if (error == EEXIST) continue;
    if (error != 0) return std::unexpected(os_error_text(error));
    // The copy may hold a secret (the kept sign-in): for the user's eyes
    // only. Should that fail, it keeps the kept file's own mode.
    [[maybe_unused]] const int private_copy = ::fchmodat(dir_fd.get(), aside.c_str(), 0600, 0);
    // The new name must be on disk before the file is started afresh.
    if (::fsync(dir_fd.get()) != 0) return std::unexpected(last_os_error_text());
    return dir / aside;
  }
  return std::unexpected(os_error_text(EEXIST));
}

std::expected<fs::path, std::string> set_aside_damaged_file(const fs::path& file,
                                                            std::chrono::system_clock::time_point when) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  return set_aside_damaged_in(dir, file.filename(), local_stamp(when));
}

std::expected<fs::path, std::string> set_aside_damaged(const std::string& name) {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return set_aside_damaged_in(*dir, name, local_stamp(std::chrono::system_clock::now()));
}

}  // namespace corvane::storage

#include "storage/damaged_file.hpp"

#include <fcntl.h>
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

// Renames `from` to `to` in the folder unless `to` exists. Where the file
// system cannot rename that way, a second link and removing the first do the
// same: the link fails when the name is taken.
int move_without_replacing(int dir_fd, const char* from, const char* to) {
  if (::renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(dir_fd, from, dir_fd, to, 0) != 0) return errno;
  if (::unlinkat(dir_fd, from, 0) != 0) return errno;
  return 0;
}

std::string local_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::expected<fs::path, std::string> set_aside_damaged_in(const fs::path& dir, const std::string& name,
                                                          const std::string& stamp) {
  support::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(last_os_error_text());
  const std::string base = name + ".damaged-" + stamp;
  for (int copy = 1; copy <= 1000; ++copy) {
    const std::string aside = copy == 1 ? base : base + "-" + std::to_string(copy);
    const int error = move_without_replacing(dir_fd.get(), name.c_str(), aside.c_str());
    if (error == EEXIST) continue;
    if (error != 0) return std::unexpected(os_error_text(error));
    // The new name must be on disk before the file is started afresh.
    if (::fsync(dir_fd.get()) != 0) return std::unexpected(last_os_error_text());
    return dir / aside;
  }
  return std::unexpected(os_error_text(EEXIST));
}

std::expected<fs::path, std::string> set_aside_damaged(const std::string& name) {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return set_aside_damaged_in(*dir, name, local_stamp());
}

}  // namespace corvane::storage

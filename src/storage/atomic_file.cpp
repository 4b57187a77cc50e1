#include "storage/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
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
// Tries at a free random name before giving up with "File exists".
constexpr int kNameAttempts = 100;

// Whether `name` in the folder is the file open as `fd`.
bool names_file(int dir_fd, const char* name, int fd) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// Removes the temporary files that an interrupted write (a crash, a kill, a
// power cut) left behind. Every writer holds a lock on its temporary file for
// as long as the file has its temporary name, so a file whose lock can be
// taken belongs to no live writer. The file is removed while the lock is held:
// a writer that created it but had not locked it yet sees it gone once it has
// the lock, and makes another (create_named_temp_file).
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
    if (names_file(dir_fd, entry->d_name, file.get())) ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

std::expected<std::string, std::string> random_temp_name() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[kTempNameSize - kTempPrefix.size()];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    return std::unexpected(last_os_error_text());
  }
  std::string name(kTempPrefix);
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// A temporary file in the folder, locked, and its name.
struct TempFile {
  support::UniqueFd fd;
  std::string name;
};

// A file in the folder that has no name yet (O_TMPFILE), already locked: no
// other writer can reach it until it is linked, and then its lock is held.
// Nothing where the file system has no such files, or the folder refuses one;
// the named way then answers what is wrong.
support::UniqueFd open_anonymous_file(int dir_fd) {
  support::UniqueFd fd(::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (fd && ::flock(fd.get(), LOCK_EX) != 0) fd.reset();
  return fd;
}

// Gives the anonymous file a temporary name. Answers the name, or nothing
// when it cannot be linked here (the named way is taken instead).
std::expected<std::optional<std::string>, std::string> link_anonymous_file(int dir_fd, int fd) {
  const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    auto name = random_temp_name();
    if (!name) return std::unexpected(name.error());
    if (::linkat(AT_FDCWD, by_proc.c_str(), dir_fd, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return *name;
    if (errno == EEXIST) continue;
    // Without /proc, the descriptor itself (allowed to privileged processes only).
    if (::linkat(fd, "", dir_fd, name->c_str(), AT_EMPTY_PATH) == 0) return *name;
    if (errno == EEXIST) continue;
    return std::nullopt;
  }
  return std::unexpected(os_error_text(EEXIST));
}

// Creates a new named temporary file in the folder and locks it. Between the
// creation and the lock another writer's clean-up may take it for abandoned
// and remove it; once locked, the name is checked to be still this file's,
// and when it is not, another file is made.
std::expected<TempFile, std::string> create_named_temp_file(int dir_fd) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    auto name = random_temp_name();
    if (!name) return std::unexpected(name.error());
    support::UniqueFd fd(::openat(dir_fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_os_error_text());
    }
    if (::flock(fd.get(), LOCK_EX) != 0) {
      const std::string error = last_os_error_text();
      ::unlinkat(dir_fd, name->c_str(), 0);
      return std::unexpected(error);
    }
    if (!names_file(dir_fd, name->c_str(), fd.get())) continue;
    return TempFile{std::move(fd), std::move(*name)};
  }
  return std::unexpected(os_error_text(EEXIST));
}

// Writes the whole text and makes it durable before any rename makes it the file.
std::expected<void, std::string> write_durably(int fd, const std::string& text) {
  if (auto written = write_all(fd, text); !written) return written;
  if (::fsync(fd) != 0) return std::unexpected(last_os_error_text());
  return {};
}

// Renames the written temporary file over the file and makes the rename
// durable; the temporary name is removed on failure.
std::expected<void, std::string> put_in_place(int dir_fd, TempFile temp, const std::string& name) {
  if (::renameat(dir_fd, temp.name.c_str(), dir_fd, name.c_str()) != 0) {
    const std::string error = last_os_error_text();
    ::unlinkat(dir_fd, temp.name.c_str(), 0);
    return std::unexpected(error);
  }
  // The rename itself must be on disk before the call reports success.
  if (::fsync(dir_fd) != 0) return std::unexpected(last_os_error_text());
  if (::close(temp.fd.release()) != 0) return std::unexpected(last_os_error_text());
  return {};
}

}  // namespace

// The text is written to a temporary file, made durable, renamed over the
// file, and the rename made durable: at every moment the file holds either
// the old text or the new one, whole.
//
// The temporary file is made without a name where the file system allows it,
// locked, written and synced, and only then linked under a temporary name and
// renamed. A crash before the link leaves nothing behind (the system frees a
// file without names); a crash between the link and the rename leaves a named
// file that nobody holds, which the next write removes. Elsewhere the
// temporary file is created under its name and locked at once.
std::expected<void, std::string> replace_file(const fs::path& dir, const std::string& name, const std::string& text,
                                              TempFiles temp_files) {
  support::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(last_os_error_text());
  remove_abandoned_temp_files(dir_fd.get());

  if (temp_files == TempFiles::AnonymousWherePossible) {
    if (support::UniqueFd fd = open_anonymous_file(dir_fd.get())) {
      if (auto written = write_durably(fd.get(), text); !written) return written;
      auto linked = link_anonymous_file(dir_fd.get(), fd.get());
      if (!linked) return std::unexpected(linked.error());
      if (std::optional<std::string>& temp_name = *linked; temp_name.has_value()) {
        return put_in_place(dir_fd.get(), TempFile{std::move(fd), std::move(*temp_name)}, name);
      }
    }
  }

  auto temp = create_named_temp_file(dir_fd.get());
  if (!temp) return std::unexpected(temp.error());
  if (auto written = write_durably(temp->fd.get(), text); !written) {
    ::unlinkat(dir_fd.get(), temp->name.c_str(), 0);
    return written;
  }
  return put_in_place(dir_fd.get(), std::move(*temp), name);
}

}  // namespace corvane::storage

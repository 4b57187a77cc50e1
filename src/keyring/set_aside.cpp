/*
 * Moves a damaged file aside with one rename inside its own folder, trying numbered names until
 * one is free.
 */
#include "keyring/set_aside.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "support/os_error.hpp"

namespace corvane::keyring {

std::expected<SetAside, std::string> set_aside_damaged(const std::filesystem::path& file,
                                                       std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = file.string() + ".damaged-" + stamp;
  // With the bare name and "-2" taken, the third pass tries "-3"; "-99" is the last.
  for (int n = 1; n < 100; ++n) {
    const std::string copy = n == 1 ? base : base + "-" + std::to_string(n);
    // RENAME_NOREPLACE: an earlier copy of the same second is never replaced.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) == 0) {
      ::chmod(copy.c_str(), 0600);
      return SetAside{file, copy};
    }
    // Only a taken name is worth another try: a missing file would fail under any name.
    if (errno != EEXIST) return std::unexpected(os_error_text(errno));
  }
  // All 99 names were taken; the file stays where it was.
  return std::unexpected(os_error_text(EEXIST));
}

}  // namespace corvane::keyring

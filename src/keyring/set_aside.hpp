#pragma once
// A kept file that cannot be read or parsed is never overwritten: it is moved
// aside under a name that says so, for the person to look at or repair.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace corvane::keyring {

struct SetAside {
  std::filesystem::path file;  // where it was
  std::filesystem::path copy;  // where it is now
};

// Renames `file` to "<file>.damaged-YYYYMMDD-HHMMSS" (local time of `when`;
// "-2", "-3"… added when that name is taken), readable by the user only.
// Never replaces an existing file. Error: the OS error text.
std::expected<SetAside, std::string> set_aside_damaged(
    const std::filesystem::path& file, std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace corvane::keyring

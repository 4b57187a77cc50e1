#pragma once
// A kept file that cannot be read is never overwritten: it is moved aside,
// whole, under a name that says so, and the application starts without it.
#include <expected>
#include <filesystem>
#include <string>

namespace corvane::storage {

// Renames the file `name` in the data folder to "<name>.damaged-<YYYYMMDD-HHMMSS>"
// (local time) in the same folder, or, when a copy of that name is there
// already, to the first free "…-2", "…-3"…: an earlier copy is never
// replaced. Answers the copy's path; fails with the system's error text (no
// such file, for one that is not there).
std::expected<std::filesystem::path, std::string> set_aside_damaged(const std::string& name);

// The same in `dir` with the given time stamp.
std::expected<std::filesystem::path, std::string> set_aside_damaged_in(const std::filesystem::path& dir,
                                                                       const std::string& name,
                                                                       const std::string& stamp);

}  // namespace corvane::storage

#pragma once
// A kept file that cannot be read is never overwritten: it is moved aside,
// whole, under a name that says so, and the application starts without it.
// The one way every kept file (the list, the routines, the kept sign-in) goes
// aside. Only damage, content that is not what the file holds, sends a file
// aside: one that cannot be opened or read is left where it is.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace corvane::storage {

// How a file is moved to a name that must not be taken already. The system's
// rename that refuses to replace comes first; where the file system lacks it
// (NFS answers "Invalid argument"), a second link under the new name and the
// old name removed; where it has no hard links either, the new name is
// created empty, exclusively, and the file renamed over it. Tests start
// further down the list to run the fallbacks.
enum class MoveAside { NoReplaceRename, Link, ReservedName };

// Renames the file `name` in `dir` to "<name>.damaged-<stamp>" in the same
// folder, or, when a file of that name is there already, to the first free
// "…-2", "…-3"… up to "…-1000": an earlier copy is never replaced. The copy
// is made readable by the user only and the folder synced before this
// answers the copy's path. Fails with the system's error text (no such file,
// for one that is not there).
std::expected<std::filesystem::path, std::string> set_aside_damaged_in(const std::filesystem::path& dir,
                                                                       const std::string& name,
                                                                       const std::string& stamp,
                                                                       MoveAside first = MoveAside::NoReplaceRename);

// The same for `file` with the local time of `when` as the stamp,
// "YYYYMMDD-HHMMSS".
std::expected<std::filesystem::path, std::string> set_aside_damaged_file(
    const std::filesystem::path& file, std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// The same for the file `name` in the data folder, now.
std::expected<std::filesystem::path, std::string> set_aside_damaged(const std::string& name);

}  // namespace corvane::storage

#pragma once
// Routines as files of their own, to share: written where the person chooses
// (a save dialog) and read back from a path (an open dialog, the command line,
// the file manager).
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"

namespace corvane::bridge {

// The largest routine file read: a routine of the most entries the page takes
// fills a few tens of kilobytes.
inline constexpr std::size_t kMaxRoutineFileBytes = std::size_t{1024} * 1024;

// The text of the routine file at `path`: a regular file of at most
// kMaxRoutineFileBytes, valid UTF-8. The size is checked before anything is
// read, and a file that grows meanwhile is refused too. The error says what
// is wrong in the language shown.
std::expected<std::string, std::string> read_routine_file(const std::string& path);

// Whether `name` is one of this file's commands.
bool is_routine_file_command(std::string_view name);

// export_routine {text, name}: the save dialog, then the text written there;
// answers the path, or null when the person cancels.
// open_routine_file {path?}: without a path an open dialog asks for one (null
// when cancelled); answers {path, text}.
Outcome routine_file_command(const Call& call, const AppHandle& app);

}  // namespace corvane::bridge

#pragma once
#include <expected>
#include <string>

namespace corvane::storage {

// Replaces the named list file's content with `text`, creating the data folder
// (readable by the user only) when it is missing. The new text is written to a
// temporary file in the same folder and renamed over the list file, so a failure
// leaves the old text whole.
std::expected<void, std::string> create_file_list(const std::string& text, const std::string& name_file);

// The whole text of the named list file; a missing file is first created empty.
// Fails with "stream did not contain valid UTF-8" for bytes that are not UTF-8.
std::expected<std::string, std::string> read_file_list(const std::string& name_file);

// A bare file name: not empty, not "." or "..", none of "/", "\" and ":".
bool is_bare_file_name(const std::string& name);

// What the list file functions answer for a name that is not bare.
inline constexpr const char* kInvalidFileName = "invalid file name";

// The catalogue's list file. Its reads, writes and setting aside take turns on
// its lane (storage/write_lanes.hpp); the page waits for each change's answer
// before it sends the next, so each write is its own: none is merged with a later one.
inline constexpr const char* kListFileName = "list.txt";

}  // namespace corvane::storage

#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace corvane::storage {

// Replaces the file `name` in `dir` with `text`: the text goes to a locked
// temporary file in the same folder, is synced, renamed over the file, and the
// folder is synced; so the file always holds the old text or the new one,
// whole. Temporary files left by an interrupted write are removed first.
// Failures answer the operating system's error text.
std::expected<void, std::string> replace_file(const std::filesystem::path& dir, const std::string& name,
                                              const std::string& text);

}  // namespace corvane::storage

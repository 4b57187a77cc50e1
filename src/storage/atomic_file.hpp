#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace corvane::storage {

// How replace_file makes its temporary file: without a name until it is
// written (O_TMPFILE) where the file system has such files, else under its
// name from the start. Named is there for the tests of file systems without them.
enum class TempFiles { AnonymousWherePossible, Named };

// Replaces the file `name` in `dir` with `text`: the text goes to a locked
// temporary file in the same folder, is synced, renamed over the file, and the
// folder is synced; so the file always holds the old text or the new one,
// whole. Temporary files left by an interrupted write are removed first, never
// one that another writer (a thread, another process) is still writing.
// Failures answer the operating system's error text.
std::expected<void, std::string> replace_file(const std::filesystem::path& dir, const std::string& name,
                                              const std::string& text,
                                              TempFiles temp_files = TempFiles::AnonymousWherePossible);

}  // namespace corvane::storage

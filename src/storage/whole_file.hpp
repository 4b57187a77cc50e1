#pragma once
// Whole-file reads and writes on file descriptors, retrying interrupted and
// short calls: the one copy of those loops for every kept file.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::storage {

// Writes all of `text` to `fd`. Fails with the system's error text, or with
// "failed to write whole buffer" when a write makes no progress.
std::expected<void, std::string> write_all(int fd, std::string_view text);

// Everything `fd` holds from its position to the end.
std::expected<std::string, std::string> read_all(int fd);

// The whole content of a file; no value when it does not exist.
std::expected<std::optional<std::string>, std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace corvane::storage

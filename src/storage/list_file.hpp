#pragma once
#include <expected>
#include <filesystem>
#include <string>

#include "support/app_identity.hpp"

namespace corvane::storage {

// The application's identifier; it names the per-user data folder.
inline constexpr const char* kAppIdentifier = kApplicationId;

// $XDG_DATA_HOME/com.corvane.app, or ~/.local/share/com.corvane.app, where the home
// is $HOME or, when that is unset or relative, the user database's entry. Fails
// with "unknown path" when no absolute folder can be named (never falls back to
// a shared folder).
std::expected<std::filesystem::path, std::string> app_data_dir();

// The same for the cache: $XDG_CACHE_HOME/com.corvane.app or ~/.cache/com.corvane.app.
std::expected<std::filesystem::path, std::string> app_cache_dir();

// app_data_dir(), created with its missing parents (readable by the user only)
// when it does not exist yet.
std::expected<std::filesystem::path, std::string> ensure_app_data_dir();

// Replaces the named list file's content with `text`, creating the data folder
// (readable by the user only) when it is missing. The new text is written to a
// temporary file in the same folder and renamed over the list file, so a failure
// leaves the old text whole.
std::expected<void, std::string> create_file_list(const std::string& text, const std::string& name_file);

// The whole text of the named list file; a missing file is first created empty.
std::expected<std::string, std::string> read_file_list(const std::string& name_file);

// A bare file name: not empty, not "." or "..", none of "/", "\" and ":".
bool is_bare_file_name(const std::string& name);

}  // namespace corvane::storage

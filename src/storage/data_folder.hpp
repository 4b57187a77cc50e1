#pragma once
// Where the application keeps its files: the per-user data folder (the list,
// the routines, the training log, the kept sign-in, the web view's storage),
// the configuration folder (the settings file) and the cache folder.
#include <expected>
#include <filesystem>
#include <string>

#include "support/app_identity.hpp"

namespace corvane::storage {

// The application's identifier; it names the per-user folders.
inline constexpr const char* kAppIdentifier = kApplicationId;

// $XDG_DATA_HOME/com.corvane.app, or ~/.local/share/com.corvane.app, where the home
// is $HOME or, when that is unset or relative, the user database's entry. Fails
// with "unknown path" when no absolute folder can be named (never falls back to
// a shared folder).
std::expected<std::filesystem::path, std::string> app_data_dir();

// The same for the cache: $XDG_CACHE_HOME/com.corvane.app or ~/.cache/com.corvane.app.
std::expected<std::filesystem::path, std::string> app_cache_dir();

// The same for settings: $XDG_CONFIG_HOME/com.corvane.app or ~/.config/com.corvane.app.
std::expected<std::filesystem::path, std::string> app_config_dir();

// app_data_dir(), created with its missing parents (readable by the user only)
// when it does not exist yet.
std::expected<std::filesystem::path, std::string> ensure_app_data_dir();

// The same for app_config_dir().
std::expected<std::filesystem::path, std::string> ensure_app_config_dir();

}  // namespace corvane::storage

#pragma once
// The settings file: one JSON object in settings.json of the configuration
// folder. Each setting is one member; members this version does not know are
// kept as they are when it writes the file.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::storage {

inline constexpr const char* kSettingsFileName = "settings.json";

struct SettingsReading {
  nlohmann::json settings = nlohmann::json::object();
  // Where a damaged file went (it was moved aside whole and the settings start
  // empty), or nothing.
  std::optional<std::filesystem::path> set_aside;
};

// Reads the settings in `dir`: an empty object when there is no file. A file
// that is not UTF-8, not JSON or not an object is damaged: moved aside
// (damaged_file.hpp). One that cannot be opened or read fails with the
// system's error text and is left alone.
std::expected<SettingsReading, std::string> read_settings_in(const std::filesystem::path& dir);

// Replaces the settings file in `dir` with `settings`, atomically.
std::expected<void, std::string> write_settings_in(const std::filesystem::path& dir, const nlohmann::json& settings);

// The same in the configuration folder (created when writing).
std::expected<SettingsReading, std::string> read_settings();
std::expected<void, std::string> write_settings(const nlohmann::json& settings);

}  // namespace corvane::storage

/*
 * Loads the settings as one JSON object and writes them back whole. A missing file gives an empty
 * object, a valid object is returned as read, and other content is moved aside, with its new path
 * reported beside empty settings. The functions without a folder argument look up the
 * configuration folder and pass it on.
 */
#include "storage/settings_file.hpp"

#include "storage/atomic_file.hpp"
#include "storage/damaged_file.hpp"
#include "storage/data_folder.hpp"
#include "storage/whole_file.hpp"
#include "support/utf8.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

std::expected<SettingsReading, std::string> read_settings_in(const fs::path& dir) {
  const fs::path file = dir / kSettingsFileName;
  auto text = read_whole_file(file);
  if (!text) return std::unexpected(text.error());
  SettingsReading reading;
  const std::optional<std::string>& content = *text;
  if (!content) return reading;
  if (is_valid_utf8(*content)) {
    auto parsed = nlohmann::json::parse(*content, nullptr, false);
    // A failed parse gives a discarded value, which is no object either, so this one test catches
    // broken syntax as well as valid JSON such as [1, 2].
    if (parsed.is_object()) {
      reading.settings = std::move(parsed);
      return reading;
    }
  }
  auto copy = set_aside_damaged_file(file);
  // Failing here keeps a caller from getting empty settings, and perhaps saving them, while the
  // damaged file still has its name.
  if (!copy) return std::unexpected(copy.error());
  reading.set_aside = std::move(*copy);
  return reading;
}

std::expected<void, std::string> write_settings_in(const fs::path& dir, const nlohmann::json& settings) {
  // Indented, with a final line break: a person may read or edit it.
  return replace_file(dir, kSettingsFileName, settings.dump(2) + "\n");
}

std::expected<SettingsReading, std::string> read_settings() {
  auto dir = app_config_dir();
  if (!dir) return std::unexpected(dir.error());
  return read_settings_in(*dir);
}

std::expected<void, std::string> write_settings(const nlohmann::json& settings) {
  auto dir = ensure_app_config_dir();
  if (!dir) return std::unexpected(dir.error());
  return write_settings_in(*dir, settings);
}

}  // namespace corvane::storage

/*
 * Keeps the routines as one JSON text in the data folder. Saves go two ways: save_routines checks
 * the text and writes at once, while routines_writer waits out a burst and then calls the same
 * write_routines. That function checks nothing, so a text must pass check_routines_text before it
 * is submitted to the writer.
 */
#include "storage/routines_file.hpp"

#include <nlohmann/json.hpp>

#include "storage/atomic_file.hpp"
#include "storage/data_folder.hpp"
#include "storage/whole_file.hpp"
#include "support/utf8.hpp"

namespace corvane::storage {

namespace {

std::expected<void, std::string> write_routines(const std::string& text) {
  auto dir = ensure_app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return replace_file(*dir, kRoutinesFileName, text);
}

}  // namespace

std::expected<std::string, std::string> read_routines() {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  auto text = read_whole_file(*dir / kRoutinesFileName);
  if (!text) return std::unexpected(text.error());
  std::optional<std::string>& content = *text;
  if (!content) return std::string();
  if (!is_valid_utf8(*content)) return std::unexpected("stream did not contain valid UTF-8");
  return std::move(*content);
}

std::expected<void, std::string> check_routines_text(const std::string& text) {
  // Compared before parsing, so an oversized text costs no parse; exactly 1048576 bytes still
  // passes.
  if (text.size() > kMaxRoutinesSize) {
    return std::unexpected("routines text larger than " + std::to_string(kMaxRoutinesSize) + " bytes");
  }
  // The false makes a syntax error come back as a discarded value instead of an exception.
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::unexpected("routines must be a JSON object");
  return {};
}

std::expected<void, std::string> save_routines(const std::string& text) {
  if (auto checked = check_routines_text(text); !checked) return checked;
  return write_routines(text);
}

CoalescingWriter& routines_writer() {
  // Built on the first call, once even when threads race for it, so all callers share one writer
  // and its lane.
  static CoalescingWriter writer(write_routines, kRoutinesQuiet, kRoutinesLongest);
  return writer;
}

}  // namespace corvane::storage

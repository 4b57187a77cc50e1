/*
 * Picks the language to show from the desktop's preferences and keeps one process-wide table of
 * translations, which install() fills and tr() reads without a lock.
 */
#include "i18n/language.hpp"

#include <glib.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace corvane::i18n {

namespace {

// "en_US.UTF-8@euro" → "en".
std::string_view language_part(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

// Written once by install() at start-up, read only afterwards.
std::unordered_map<std::string, std::string>& messages() {
  static std::unordered_map<std::string, std::string> table;
  return table;
}

}  // namespace

std::string choose_language(std::span<const std::string> names, std::span<const std::string> translated) {
  for (const std::string& name : names) {
    // Ends the search, not just this name: with "en" translated, {"fr_FR", "C", "en"} passes
    // French by, stops at "C" and gives "es".
    if (name == "C" || name == "POSIX") break;
    const std::string_view language = language_part(name);
    if (language == kSourceLanguage) break;
    if (std::ranges::find(translated, language) != translated.end()) return std::string(language);
  }
  return std::string(kSourceLanguage);
}

std::vector<std::string> desktop_language_names() {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
  return names;
}

void install(const nlohmann::json& catalogue) {
  auto& table = messages();
  table.clear();
  const auto found = catalogue.find("messages");
  if (found == catalogue.end() || !found->is_object()) return;
  for (const auto& [msgid, msgstr] : found->items()) {
    // Empty translations and plural arrays are left out, so tr() falls back to the Spanish text
    // for them.
    if (msgstr.is_string() && !msgstr.get_ref<const std::string&>().empty()) table.emplace(msgid, msgstr);
  }
}

// The pointer belongs to the table or is `msgid` itself; another install() would invalidate the
// former.
const char* tr(const char* msgid) {
  const auto& table = messages();
  const auto found = table.find(msgid);
  return found != table.end() ? found->second.c_str() : msgid;
}

}  // namespace corvane::i18n

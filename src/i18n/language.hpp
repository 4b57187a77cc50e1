#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::i18n {

// Spanish is the language every text is written in; a catalogue translates it.
inline constexpr std::string_view kSourceLanguage = "es";

// The language to show, from the desktop's language names in order of preference
// (GLib's g_get_language_names(): "en_US.UTF-8", "en_US", "en", …, "C"): the first
// whose language part is Spanish or one of `translated` wins; "C" and "POSIX" mean
// the untranslated texts, which are Spanish; names of other languages are passed by.
std::string choose_language(std::span<const std::string> names, std::span<const std::string> translated);

// The desktop's language names as GLib reads them from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG, in that order.
std::vector<std::string> desktop_language_names();

// The native side's own texts (save dialog, inhibit reason) in the language
// shown. `install` takes the catalogue object the page gets too
// ({"language":…,"messages":{msgid: msgstr or [singular, plural]}}); it is called
// once at start-up, before any thread reads a text.
void install(const nlohmann::json& catalogue);

// The translation of a Spanish text, or the text itself.
const char* tr(const char* msgid);

}  // namespace corvane::i18n

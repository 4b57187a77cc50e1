// The language shown: the desktop's settings read in GLib's order, the choice
// among the translated languages (Spanish, the source, for C and unset), and the
// native texts looked up in the installed catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "i18n/language.hpp"

namespace corvane {
namespace {

const std::vector<std::string> kTranslated = {"en"};

TEST(Language, ChoiceFromLanguageNames) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, "en"},
      {{"en_GB", "en", "C"}, "en"},
      {{"es_ES.UTF-8", "es_ES", "es", "C"}, "es"},
      {{"es_MX", "es", "en", "C"}, "es"},  // Spanish first: English behind it does not count
      {{"fr_FR", "fr", "en", "C"}, "en"},  // an untranslated language is passed by
      {{"de_DE", "de", "C"}, "es"},
      {{"C"}, "es"},
      {{"POSIX", "en"}, "es"},
      {{"C.UTF-8", "C"}, "es"},  // "C.UTF-8": its language part is "C"
      {{"en@quot", "en", "C"}, "en"},
      {{}, "es"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& name : c.names) joined += name + " ";
    EXPECT_EQ(i18n::choose_language(c.names, kTranslated), c.expected) << joined;
  }
}

// Sets or clears the four locale variables for one case and puts them back after.
class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      const auto found = values.find(name);
      const std::optional<std::string> value = found != values.end() ? found->second : std::nullopt;
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Language, DesktopSettingsInGLibsOrder) {
  struct Case {
    std::map<std::string, std::optional<std::string>> environment;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "es"},
      {{{"LANG", "C"}}, "es"},
      {{{"LANG", "C.UTF-8"}}, "es"},
      {{{"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANG", "es_ES.UTF-8"}}, "es"},
      {{{"LANG", "es_ES.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, "en"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
      {{{"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, "es"},
      {{{"LANGUAGE", "en"}, {"LC_ALL", "es_ES.UTF-8"}}, "en"},
      {{{"LANGUAGE", "fr:en"}, {"LANG", "es_ES.UTF-8"}}, "en"},
      {{{"LANGUAGE", "es:en"}, {"LANG", "en_US.UTF-8"}}, "es"},
      {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, "en"},  // empty counts as unset
  };
  for (const Case& c : cases) {
    LocaleEnvironment environment(c.environment);
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value.value_or("") + " ";
    EXPECT_EQ(i18n::choose_language(i18n::desktop_language_names(), kTranslated), c.expected) << described;
  }
}

TEST(Language, NativeTextsFromTheInstalledCatalogue) {
  i18n::install({{"language", "en"},
                 {"messages",
                  {{"Exportar registro", "Export log"},
                   {"_Guardar", ""},  // untranslated: the Spanish text stays
                   {"{n} ciclo", {"{n} cycle", "{n} cycles"}}}}});
  EXPECT_STREQ(i18n::tr("Exportar registro"), "Export log");
  EXPECT_STREQ(i18n::tr("_Guardar"), "_Guardar");
  EXPECT_STREQ(i18n::tr("Una rutina está en marcha"), "Una rutina está en marcha");
  i18n::install({{"language", "es"}, {"messages", nlohmann::json::object()}});
  EXPECT_STREQ(i18n::tr("Exportar registro"), "Exportar registro");
}

}  // namespace
}  // namespace corvane

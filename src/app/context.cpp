#include "app/context.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ranges>
#include <string_view>
#include <system_error>
#include <vector>

#include "assets/assets.hpp"
#include "assets/page_folder.hpp"
#include "bridge/spotify_app.hpp"
#include "i18n/language.hpp"

namespace corvane::app {

namespace {

// Whether CORVANE_PAGE_DIR may replace the embedded page. Only in a build configured
// with CORVANE_DEV_PAGE_DIR (never a release package), and only while the executable
// runs from the folder it was built in: an installed copy (cmake --install, a Debian
// package made from any build folder) always serves its embedded page.
bool may_serve_page_folder() {
#ifdef CORVANE_DEV_PAGE_DIR
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return false;
  const std::filesystem::path build_dir = std::filesystem::canonical(CORVANE_BUILD_DIR, error);
  return !error && executable.parent_path() == build_dir;
#else
  return false;
#endif
}

std::string setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

std::expected<std::string, std::string> random_key() {
  // The kernel's generator, not OpenSSL's: starting OpenSSL's generator at launch
  // loads its providers and configuration (about 2 MiB resident) for 32 bytes.
  unsigned char bytes[32];
  ssize_t got = -1;
  do {
    got = ::getrandom(bytes, sizeof bytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof bytes)) return std::unexpected("no random source for the launch key");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

// The machine's host name, or "" when it cannot be read or is not plain
// ASCII (the settings are JSON text). A Spotify app on this computer names its
// device after it, which is how the page tells music playing here from music
// playing on another device.
std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  std::string text = name;
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return {};
  return text;
}

// The catalogue of the desktop's language, as the page build wrote it
// (locale/<language>.json, from po/<language>.po), read from wherever the page is
// served; Spanish, the source language, has no catalogue. A translated language
// whose catalogue is missing or unreadable falls back to Spanish with a notice.
nlohmann::json language_catalogue(const std::optional<assets::PageFolder>& folder) {
  std::vector<std::string> translated;  // po/LINGUAS, space-separated
  for (const auto part : std::views::split(std::string_view(CORVANE_TRANSLATIONS), ' '))
    if (!part.empty()) translated.emplace_back(part.begin(), part.end());
  const std::string language = i18n::choose_language(i18n::desktop_language_names(), translated);
  nlohmann::json source = {{"language", i18n::kSourceLanguage}, {"messages", nlohmann::json::object()}};
  if (language == i18n::kSourceLanguage) return source;
  const std::string path = "/locale/" + language + ".json";
  auto asset = folder ? folder->load(path) : assets::load(path);
  if (asset && asset->path == path) {
    auto catalogue = nlohmann::json::parse(asset->bytes, nullptr, false);
    if (catalogue.is_object() && catalogue.value("language", "") == language) return catalogue;
  }
  std::fprintf(stderr, "Corvane: no readable catalogue for the language \"%s\"; the texts stay Spanish\n",
               language.c_str());
  return source;
}

}  // namespace

std::expected<Context, std::string> build_context() {
  auto page_folder = assets::choose_page_folder(std::getenv("CORVANE_PAGE_DIR"), may_serve_page_folder());
  if (!page_folder) return std::unexpected(page_folder.error());
  if (!page_folder->notice.empty()) std::fprintf(stderr, "%s\n", page_folder->notice.c_str());
  // The start page must be there and whole; everything else is served on request.
  if (!page_folder->folder) {
    if (auto index = assets::load("/index.html"); !index) return std::unexpected(index.error());
  }

  auto key = random_key();
  if (!key) return std::unexpected(key.error());

  // The Spotify application: the environment, the build, or the settings file
  // (a damaged one is moved aside here, and the page says so).
  const bridge::SpotifyApp spotify_app = bridge::current_spotify_app();

  Context context;
  context.launch_key = std::move(*key);
  context.page_settings = {
      {"spotifyApiUrl", setting("CORVANE_SPOTIFY_API_URL", "https://api.spotify.com")},
      {"spotifySdkUrl", setting("CORVANE_SPOTIFY_SDK_URL", "https://sdk.scdn.co/spotify-player.js")},
      {"spotifyClientId", spotify_app.client_id},
      {"spotifyApp", bridge::spotify_app_json(spotify_app)},
      {"hostName", host_name()},
      {"i18n", language_catalogue(page_folder->folder)},
  };
  i18n::install(context.page_settings["i18n"]);
  context.automation = setting("CORVANE_AUTOMATION", "") == "1";
  context.devtools = setting("CORVANE_DEVTOOLS", "") == "1";
  context.page_folder = std::move(page_folder->folder);
  return context;
}

}  // namespace corvane::app

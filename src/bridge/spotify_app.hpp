#pragma once
// Which Spotify application Corvane signs in as: its client id, and where that
// comes from. The environment variable CORVANE_SPOTIFY_CLIENT_ID wins, then
// the id the executable was built with, then the one the person gave in the
// window, kept in the settings file (storage/settings_file.hpp).
//
// The page's commands:
//   spotify_app                      → the application, as spotify_app_json() writes it
//   set_spotify_app {clientId}       → the same, after keeping the id
//   forget_spotify_app               → the same, after removing it
// Keeping another id, or removing it, also forgets the kept sign-in: it
// belongs to the application it was given to.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"
#include "storage/settings_file.hpp"

namespace corvane::bridge {

// The settings file's member that holds the client id.
inline constexpr const char* kClientIdSetting = "spotifyClientId";

// A client id as Spotify shows it: 32 hexadecimal characters, in lower case.
// Either case is taken; answers the lower-case form, or nothing.
std::optional<std::string> normalized_client_id(std::string_view text);

enum class ClientIdSource { None, Environment, Build, Settings };

struct SpotifyApp {
  std::string client_id;  // as configured ("" for none); only the settings file's is checked here
  ClientIdSource from = ClientIdSource::None;
  // The settings file was damaged and moved here.
  std::optional<std::filesystem::path> set_aside;
  // The settings file could not be read (it is left alone and not written).
  std::string read_error;
};

// The application from the environment variable's value (null when unset),
// the build's setting and the settings file's reading (or why it failed).
// An empty value counts as none; a settings member that is not a client id
// is ignored.
SpotifyApp choose_spotify_app(const char* environment, std::string_view build,
                              const std::expected<storage::SettingsReading, std::string>& settings);

// {clientId, from: "environment" | "build" | "settings" | null} with, when
// there is something to say, setAside (the damaged file's copy) and readError.
Json spotify_app_json(const SpotifyApp& app);

// The application as the environment, the build and the settings file say now.
SpotifyApp current_spotify_app();

bool is_spotify_app_command(std::string_view name);
Outcome spotify_app_command(const Call& call);

}  // namespace corvane::bridge

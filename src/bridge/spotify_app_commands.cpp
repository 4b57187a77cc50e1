/*
 * Answers the page's commands that show, set or remove the Spotify client id. Each accepted
 * command becomes deferred work that waits for its turn in one shared lane, so one command's read
 * and rewrite of the settings file does not mix with another's. A change checks that no outside
 * source decides the id, writes the file, then reads the configuration again to build its answer.
 * The choice among sources is kept apart from gathering them, so it depends on its arguments
 * alone.
 */
#include <cstdlib>
#include <memory>

#include "bridge/arguments.hpp"
#include "bridge/kept_sign_in.hpp"
#include "bridge/spotify_app.hpp"
#include "signin/cancel.hpp"
#include "storage/in_order.hpp"

namespace corvane::bridge {

namespace {

const char* source_name(ClientIdSource from) {
  switch (from) {
    case ClientIdSource::Environment:
      return "environment";
    case ClientIdSource::Build:
      return "build";
    case ClientIdSource::Settings:
      return "settings";
    case ClientIdSource::None:
      break;
  }
  return nullptr;
}

// The settings file's reads and writes, one at a time in the order the page
// asked for them.
storage::InOrder& settings_lane() {
  // Allocated and never deleted, so deferred work still running while the process exits does not
  // meet a destroyed lane.
  static auto* lane = new storage::InOrder;
  return *lane;
}

// Refuses a change while a setting outside the window decides.
std::optional<std::string> fixed_elsewhere(const SpotifyApp& app) {
  if (app.from == ClientIdSource::Environment)
    return "The Spotify client id is set by the environment variable CORVANE_SPOTIFY_CLIENT_ID";
  if (app.from == ClientIdSource::Build) return "The Spotify client id is set by the build (CORVANE_SPOTIFY_CLIENT_ID)";
  return std::nullopt;
}

// Sets (a value) or removes (nothing) the kept client id. Another id than the
// one kept before forgets the kept sign-in, as a sign-out would.
Result change_client_id(const std::optional<std::string>& client_id, KeptSignIn::Ticket ticket,
                        const signin::CancelSignal* cancel) {
  if (auto refused = fixed_elsewhere(current_spotify_app())) return std::unexpected(*refused);
  auto reading = storage::read_settings();
  // Stops before the write: a file that could not be read must not be replaced by one holding just
  // this id.
  if (!reading) return std::unexpected(reading.error());
  Json& settings = reading->settings;
  std::optional<std::string> before;
  // Normalized so that the comparison below ignores case. A member that is not a client id leaves
  // `before` empty, as if none had been kept.
  if (auto member = settings.find(kClientIdSetting); member != settings.end() && member->is_string())
    before = normalized_client_id(member->get<std::string>());
  if (client_id) settings[kClientIdSetting] = *client_id;
  else settings.erase(kClientIdSetting);
  if (auto written = storage::write_settings(settings); !written) return std::unexpected(written.error());

  SpotifyApp app = current_spotify_app();
  if (!app.set_aside) app.set_aside = reading->set_aside;
  Json answer = spotify_app_json(app);
  // Compares optionals: removal passes an empty one, which differs from any kept id, while setting
  // the same id again keeps the sign-in. The settings are already written here, so a failed forget
  // is reported inside a successful answer.
  if (before && before != client_id) {
    if (auto forgotten = kept_sign_in().forget(ticket, cancel); !forgotten) answer["forgetError"] = forgotten.error();
  }
  return answer;
}

// The turn is taken while the closure is built, on the caller's thread, not when it runs. If a set
// is followed by a read, the read waits for the set even when its worker starts first.
Outcome in_settings_turn(std::function<Result()> work) {
  return Deferred{[turn = settings_lane().take(), work = std::move(work)]() -> Result {
    turn->wait();
    auto outcome = work();
    turn->done();
    return outcome;
  }};
}

}  // namespace

// Nothing is trimmed, so 31 or 33 characters are refused, surrounding spaces included. Upper case
// is shifted by offset: 'C' is 2 past 'A' and becomes 'c', 2 past 'a'.
std::optional<std::string> normalized_client_id(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  std::string id;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) id += c;
    else if (c >= 'A' && c <= 'F') id += static_cast<char>(c - 'A' + 'a');
    else return std::nullopt;
  }
  return id;
}

SpotifyApp choose_spotify_app(const char* environment, std::string_view build,
                              const std::expected<storage::SettingsReading, std::string>& settings) {
  SpotifyApp app;
  if (settings) {
    app.set_aside = settings->set_aside;
  } else {
    // Recorded before the source is chosen, so an id from the environment or the build can come
    // together with a read error.
    app.read_error = settings.error();
  }
  if (environment != nullptr && *environment != '\0') {
    app.client_id = environment;
    app.from = ClientIdSource::Environment;
  } else if (!build.empty()) {
    app.client_id = build;
    app.from = ClientIdSource::Build;
  } else if (settings) {
    const auto member = settings->settings.find(kClientIdSetting);
    if (member != settings->settings.end() && member->is_string()) {
      // An invalid member leaves the empty id and ClientIdSource::None from the defaults.
      if (auto id = normalized_client_id(member->get<std::string>())) {
        app.client_id = std::move(*id);
        app.from = ClientIdSource::Settings;
      }
    }
  }
  return app;
}

Json spotify_app_json(const SpotifyApp& app) {
  const char* from = source_name(app.from);
  // The null pointer needs its own branch, because a JSON string cannot be built from it.
  Json json = {{"clientId", app.client_id}, {"from", from != nullptr ? Json(from) : Json(nullptr)}};
  if (app.set_aside) json["setAside"] = app.set_aside->string();
  if (!app.read_error.empty()) json["readError"] = app.read_error;
  return json;
}

// Nothing is cached: change_client_id calls this before and after its write and sees the
// difference. The settings file is read even when the environment decides.
SpotifyApp current_spotify_app() {
  return choose_spotify_app(std::getenv("CORVANE_SPOTIFY_CLIENT_ID"), CORVANE_DEFAULT_CLIENT_ID,
                            storage::read_settings());
}

bool is_spotify_app_command(std::string_view name) {
  return name == "spotify_app" || name == "set_spotify_app" || name == "forget_spotify_app";
}

Outcome spotify_app_command(const Call& call) {
  if (call.name == "spotify_app")
    return in_settings_turn([] { return Result(spotify_app_json(current_spotify_app())); });
  std::optional<std::string> client_id;
  if (call.name == "set_spotify_app") {
    auto given = string_argument(call, "clientId");
    // A bad argument is answered at once, before a turn is taken or a sign-in decision begun.
    if (!given) return Result(std::unexpected(given.error()));
    client_id = normalized_client_id(*given);
    if (!client_id)
      return Result(
          std::unexpected("invalid args `clientId` for command `set_spotify_app`: not a Spotify client id "
                          "(32 hexadecimal characters)"));
  }
  // Taken here, on the main thread, in the order the page asked: forgetting
  // the old application's sign-in is a decision like a sign-out.
  auto attempt = std::make_shared<signin::ActiveAttempt>(signin::AttemptKind::Background);
  const auto ticket = kept_sign_in().begin_decision();
  // The closure shares ownership of the attempt, so its cancel signal outlives this function. For
  // forget_spotify_app `client_id` is still empty, which means removal.
  return in_settings_turn(
      [client_id, ticket, attempt] { return change_client_id(client_id, ticket, attempt->signal().get()); });
}

}  // namespace corvane::bridge

/*
 * Turns the page's player commands into checked requests and says when a player's last known state
 * rules a request out. player_command parses on the calling thread, so wrong arguments are
 * answered at once, and a request that parses travels inside a Deferred to app.players.
 * player_refusal is a separate step: it needs the PlayerState, so it belongs where the player list
 * is at hand, before the bus call.
 */
#include "bridge/player_commands.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "bridge/arguments.hpp"

namespace corvane::bridge {

namespace {

// Names match exactly, case included. A new action needs a row here, its name in command_request's
// error text and a case in player_refusal.
constexpr std::array<std::pair<std::string_view, PlayerAction>, 5> kActions = {{
    {"play", PlayerAction::Play},
    {"pause", PlayerAction::Pause},
    {"playpause", PlayerAction::PlayPause},
    {"next", PlayerAction::Next},
    {"previous", PlayerAction::Previous},
}};

std::string invalid(const Call& call, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + std::string(why);
}

std::expected<PlayerRequest, std::string> command_request(const Call& call, std::string player) {
  auto action = string_argument(call, "action");
  if (!action) return std::unexpected(action.error());
  for (const auto& [name, value] : kActions) {
    // Moving `player` inside the loop is sound because the function returns on the same line, so
    // the move happens at most once.
    if (*action == name) return PlayerRequest{.action = value, .player = std::move(player)};
  }
  return std::unexpected(invalid(call, "action", "expected play, pause, playpause, next or previous"));
}

// Exactly one of volume, shuffle and positionUs.
std::expected<PlayerRequest, std::string> set_request(const Call& call, std::string player) {
  if (!call.args || !call.args->is_object()) return std::unexpected(invalid(call, "player", "expected an object"));
  const Json& args = *call.args;
  const int given = static_cast<int>(args.contains("volume")) + static_cast<int>(args.contains("shuffle")) +
                    static_cast<int>(args.contains("positionUs"));
  // Keys are counted, not usable values: {volume: 0.5, shuffle: null} counts two and is rejected,
  // as is an object with none of the three.
  if (given != 1) return std::unexpected(invalid(call, "volume", "give exactly one of volume, shuffle, positionUs"));
  PlayerRequest request{.player = std::move(player)};
  if (const auto volume = args.find("volume"); volume != args.end()) {
    // NaN would pass both range comparisons, hence the explicit finite check. 0 and 1 themselves
    // are accepted.
    if (!volume->is_number() || !std::isfinite(volume->get<double>()) || volume->get<double>() < 0 ||
        volume->get<double>() > 1) {
      return std::unexpected(invalid(call, "volume", "expected a number from 0 to 1"));
    }
    request.action = PlayerAction::SetVolume;
    request.volume = volume->get<double>();
  } else if (args.contains("shuffle")) {
    auto shuffle = bool_argument(call, "shuffle");
    if (!shuffle) return std::unexpected(shuffle.error());
    request.action = PlayerAction::SetShuffle;
    request.shuffle = *shuffle;
  } else {
    const Json& position = args.at("positionUs");
    // A float is rejected even when whole, such as 5.0. Unsigned values also count as integers
    // here, so one above INT64_MAX is refused before it is read as signed, where it would turn
    // negative.
    if (!position.is_number_integer() || (position.is_number_unsigned() && position.get<std::uint64_t>() > INT64_MAX) ||
        position.get<std::int64_t>() < 0) {
      return std::unexpected(invalid(call, "positionUs", "expected a whole number of microseconds, 0 or more"));
    }
    request.action = PlayerAction::SetPosition;
    request.position_us = position.get<std::int64_t>();
  }
  return request;
}

}  // namespace

bool is_player_command(std::string_view name) {
  return name == "players_list" || name == "player_command" || name == "player_set";
}

std::expected<PlayerRequest, std::string> player_request(const Call& call) {
  if (call.name == "players_list") return PlayerRequest{};
  // Both remaining commands need `player`. The name is passed on as given; whether such a player
  // exists is settled later by player_refusal.
  auto player = string_argument(call, "player");
  if (!player) return std::unexpected(player.error());
  if (call.name == "player_command") return command_request(call, std::move(*player));
  if (call.name == "player_set") return set_request(call, std::move(*player));
  return std::unexpected("Command " + call.name + " not found");
}

std::optional<std::string> player_refusal(const PlayerRequest& request, const PlayerState* player) {
  // Listing concerns no single player, so this must come before the null check, which would
  // otherwise refuse it.
  if (request.action == PlayerAction::List) return std::nullopt;
  // A player whose properties have not been read yet counts as gone too: its capability flags
  // still hold their defaults and say nothing about it.
  if (player == nullptr || !player->ready) return std::string(kPlayerGone);
  const PlayerState& p = *player;
  auto cannot = [](bool allowed, std::string_view what) -> std::optional<std::string> {
    if (allowed) return std::nullopt;
    return "call refused: the player cannot " + std::string(what) + " now";
  };
  switch (request.action) {
    case PlayerAction::Play:
      return cannot(p.can_play, "play");
    case PlayerAction::Pause:
    case PlayerAction::PlayPause:
      // The toggle is judged by can_pause alone, even when it would start playback.
      return cannot(p.can_pause, "pause");
    case PlayerAction::Next:
      return cannot(p.can_go_next, "go to the next track");
    case PlayerAction::Previous:
      return cannot(p.can_go_previous, "go to the previous track");
    case PlayerAction::SetVolume:
      // This tests whether a volume was ever reported, not its value, so a player at volume 0 can
      // still be turned up.
      if (!p.volume || !p.can_control) return std::string("read-only property: Volume");
      return std::nullopt;
    case PlayerAction::SetShuffle:
      if (!p.shuffle || !p.can_control) return std::string("read-only property: Shuffle");
      return std::nullopt;
    case PlayerAction::SetPosition:
      if (auto refused = cannot(p.can_seek, "seek")) return refused;
      // SetPosition must name the current track, so an empty id, or the path MPRIS reserves for
      // "no track", leaves nothing to seek in.
      if (p.track_id.empty() || p.track_id == "/org/mpris/MediaPlayer2/TrackList/NoTrack") {
        return std::string("call refused: the player has no current track");
      }
      // A length of 0 means unknown and sets no upper limit. With a length of 200000000, position
      // 200000000 passes and 200000001 is refused.
      if (p.length_us > 0 && request.position_us > p.length_us) {
        return std::string("call refused: the position is past the track's end");
      }
      return std::nullopt;
    case PlayerAction::List:
      break;
  }
  return std::nullopt;
}

Outcome player_command(const Call& call, const AppHandle& app) {
  auto request = player_request(call);
  if (!request) return Result(std::unexpected(request.error()));
  // The bus client lives on the main thread and answers asynchronously; the
  // worker waits for its answer, bounded by the client's own time limits.
  return Deferred{[app, request = std::move(*request)]() -> Result {
    // The lambda owns its copy of `app` and the moved request, since it runs after player_command
    // has returned.
    if (!app.players) return std::unexpected(std::string("no music players here"));
    return app.players(request);
  }};
}

}  // namespace corvane::bridge

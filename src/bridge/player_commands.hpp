#pragma once
// The page's commands for the music players on the session bus:
//   players_list                          → the players, as player_json() writes them
//   player_command {player, action}       → action: play, pause, playpause, next, previous
//   player_set {player, volume | shuffle | positionUs}
// Their errors: "player gone", "call refused: …", "read-only property: …".
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"
#include "bridge/player_list.hpp"
#include "bridge/player_request.hpp"

namespace corvane::bridge {

inline constexpr std::string_view kPlayerGone = "player gone";

// Whether `name` is one of the commands above.
bool is_player_command(std::string_view name);

// The command's request, or the text that rejects its arguments.
std::expected<PlayerRequest, std::string> player_request(const Call& call);

// Why `player` (null when it is not on the list) cannot take `request`, or
// nothing when the request may go to the bus. What a player says it cannot
// do is refused here, before any call.
std::optional<std::string> player_refusal(const PlayerRequest& request, const PlayerState* player);

// The command: arguments checked at once, the bus's answer awaited on a
// worker (the shell's AppHandle::players).
Outcome player_command(const Call& call, const AppHandle& app);

}  // namespace corvane::bridge

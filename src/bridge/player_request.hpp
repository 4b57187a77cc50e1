#pragma once
// What the page asks of the music players on the session bus, decoded
// (bridge/player_commands.hpp) and carried to the shell's bus client.
#include <cstdint>
#include <string>

namespace corvane::bridge {

enum class PlayerAction { List, Play, Pause, PlayPause, Next, Previous, SetVolume, SetShuffle, SetPosition };

struct PlayerRequest {
  PlayerAction action = PlayerAction::List;
  std::string player{};  // the player's name on the bus, for every action but List
  double volume = 0;     // SetVolume, 0 to 1
  bool shuffle = false;
  std::int64_t position_us = 0;  // SetPosition, from the track's start
};

}  // namespace corvane::bridge

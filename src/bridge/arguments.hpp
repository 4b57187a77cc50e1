#pragma once
// Decoding a command's named arguments, with the bridge's error texts
// ("invalid args `key` for command `name`: …").
#include <expected>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"

namespace corvane::bridge {

// The string argument `key` of the call.
std::expected<std::string, std::string> string_argument(const Call& call, std::string_view key);

// The same for a boolean argument.
std::expected<bool, std::string> bool_argument(const Call& call, std::string_view key);

// The same for an object argument; the pointer is into the call's arguments.
std::expected<const Json*, std::string> object_argument(const Call& call, std::string_view key);

}  // namespace corvane::bridge

#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"

namespace corvane::bridge {

// The text that refuses a message which does not carry the launch key.
inline constexpr std::string_view kNotFromThePage = "call refused: not from the application's page";
// The text that refuses a message with the key but not of the call form.
inline constexpr std::string_view kMalformedCall = "call refused: malformed call message";

// Decodes one message of the page's call function, the JSON text
//   {"key":"<launch key>","cmd":"<name>","args":<value>}   or
//   {"key":"<launch key>","cmd":"<name>","bytes":true}      (raw bytes: no argument object).
// A message that is not a JSON object with the launch key is refused with
// kNotFromThePage; one with the key but a non-string "cmd", a "bytes" member
// that is not a boolean or nesting deeper than any call needs is refused with
// kMalformedCall. A missing "args" is an empty object. Never throws.
std::expected<Call, std::string> decode_call(std::string_view text, std::string_view launch_key);

}  // namespace corvane::bridge

#pragma once
// The one UTF-8 decoder of the native side. It follows the Encoding Standard:
// no overlong forms, no surrogates, nothing above U+10FFFF, and an ill-formed
// sequence is consumed as its maximal ill-formed subpart, so lossy decoding
// gives one U+FFFD per subpart as browsers do.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Step {
  char32_t code_point;  // kReplacementCharacter when the sequence is ill-formed
  std::size_t length;   // bytes consumed, at least 1
  bool valid;
};

// Decodes the sequence that starts at bytes[at] (at < bytes.size()).
Utf8Step decode_utf8_at(std::string_view bytes, std::size_t at);

// Whether every sequence is well-formed.
bool is_valid_utf8(std::string_view bytes);

// Every maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_decode_lossy(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace corvane

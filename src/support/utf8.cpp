/*
 * Converts between UTF-8 bytes and code points, keeping no state between calls. One function
 * judges a single sequence, and the two loops over whole texts step forward by the length it
 * reports. That length is at least 1 even for bad input, so both loops end; one stops at the first
 * bad sequence, the other writes a replacement and goes on.
 */
#include "support/utf8.hpp"

namespace corvane {

Utf8Step decode_utf8_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed;
  char32_t value;
  unsigned char lower = 0x80, upper = 0xBF;  // allowed range of the next byte
  // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the last branch,
  // as does a continuation byte without a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;  // overlong
    if (lead == 0xED) upper = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;  // overlong
    if (lead == 0xF4) upper = 0x8F;  // above U+10FFFF
  } else {
    return {kReplacementCharacter, 1, false};
  }
  // Continuation bytes are taken while they fit; the first one that does not
  // ends the ill-formed sequence and is read again as a lead byte.
  std::size_t i = at + 1;
  for (std::size_t seen = 0; seen < needed; ++seen, ++i) {
    if (i >= bytes.size()) return {kReplacementCharacter, i - at, false};
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The rejected byte is not counted: E2 82 41 gives length 2, and 41 is then decoded as "A".
    if (b < lower || b > upper) return {kReplacementCharacter, i - at, false};
    // Only the first continuation byte can have a narrowed range.
    lower = 0x80;
    upper = 0xBF;
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = value << 6 | (b & 0x3F);
  }
  return {value, i - at, true};
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = decode_utf8_at(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string utf8_decode_lossy(std::string_view bytes) {
  std::string out;
  // Only a starting size: one bad byte grows to three in the output.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = decode_utf8_at(bytes, i);
    if (step.valid) {
      out.append(bytes.substr(i, step.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    i += step.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // U+00E9 becomes C3 A9: the top bits give 3, the low six 0x29.
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace corvane

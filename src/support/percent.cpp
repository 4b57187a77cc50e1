/*
 * Decodes percent escapes byte by byte: the strict path decoder gives up at the first bad escape,
 * while the lenient one copies it through and also serves form text.
 */
#include "support/percent.hpp"

#include <algorithm>
#include <cstddef>

#include "support/utf8.hpp"

namespace corvane {

int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> decode_uri_path(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // In "%4" i + 2 equals the size, so the cut-off escape is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit_value(text[i + 1]);
    const int low = hex_digit_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    decoded += byte;
    i += 2;
  }
  return decoded;
}

std::string decode_url_escapes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A bad escape copies only its '%' and the next character is looked at afresh, so "%%41"
    // becomes "%A".
    const int high = text[i] == '%' && i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit_value(text[i + 2]) : -1;
    if (low >= 0) {
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

std::string decode_form_component(std::string_view text) {
  std::string plus_as_blank(text);
  // Done before the escapes are decoded, so that "%2B" still yields a real plus.
  std::replace(plus_as_blank.begin(), plus_as_blank.end(), '+', ' ');
  return utf8_decode_lossy(decode_url_escapes(plus_as_blank));
}

}  // namespace corvane

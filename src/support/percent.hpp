#pragma once
// Percent-decoding under the two rules the native side needs: a page
// request's path, where a bad escape makes the whole path unusable, and URL
// parts and form-encoded text, where a bad escape is kept as it stands.
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The value of the hex digit `c` (a byte as char or unsigned char), or -1.
int hex_digit_value(int c);

// A request URI's path: every "%XX" escape decoded exactly once. Nothing when
// an escape is malformed ("%zz", a lone "%") or decodes to a NUL byte.
std::optional<std::string> decode_uri_path(std::string_view text);

// The URL Standard's percent-decode, as the URL parser reads a host: each
// "%XX" escape becomes its byte, and a malformed one is kept as it stands.
std::string decode_url_escapes(std::string_view text);

// A name or a value of application/x-www-form-urlencoded text: "+" reads as a
// blank, escapes are decoded as by decode_url_escapes, and byte sequences that
// are not UTF-8 become U+FFFD.
std::string decode_form_component(std::string_view text);

}  // namespace corvane

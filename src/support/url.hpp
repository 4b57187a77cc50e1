#pragma once
// A subset of the WHATWG URL Standard: the basic URL parser for absolute URLs
// (no base URL), the URL serializer, and the application/x-www-form-urlencoded
// serializer and parser.
//
// Outside the subset: hosts that need IDNA processing (a non-ASCII domain, or a
// label starting with "xn--") fail with "invalid international domain name".
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialized: a domain, a dotted IPv4 address, "[...]" for IPv6, or ""
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default
  bool opaque_path = false;
  std::vector<std::string> path;  // segments; one element holding the whole text when opaque_path
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  std::string href() const;
  std::string path_text() const;
};

// Parses an absolute URL. On failure the text says what is wrong, for example
// "relative URL without a base", "invalid port number", "empty host".
std::expected<Url, std::string> parse_url(std::string_view raw);

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded: ASCII letters, digits and "*-._" stay,
// a blank becomes "+", every other byte becomes "%XX" (upper-case hex).
std::string form_encode(std::string_view text);
std::string form_serialize(const FormPairs& pairs);

// Splits at "&", each piece at its first "=", reads "+" as a blank, decodes
// percent escapes, and replaces byte sequences that are not UTF-8 by U+FFFD.
FormPairs form_parse(std::string_view query);

}  // namespace corvane

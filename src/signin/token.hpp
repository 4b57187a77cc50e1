#pragma once
// The code exchange at the accounts service's token endpoint: the POST itself,
// the reading of its answer, and the token result handed to the page.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/secret_string.hpp"

namespace corvane::signin {

using namespace std::chrono_literals;

class CancelSignal;

struct HttpAnswer {
  long status = 0;
  std::optional<std::string> content_type;  // the first Content-Type header's value, if any
  std::string body;
};

struct TokenRequest {
  std::string url;
  std::string_view form_body;  // already form-encoded; not copied, so the caller can wipe it
  std::chrono::milliseconds timeout = 30s;
  std::optional<std::string> ca_file;    // trusted instead of the default bundle
  const CancelSignal* cancel = nullptr;  // once set, the request is given up within about a second
};

inline constexpr std::string_view kRequestFailed = "Request failed";

// One HTTPS POST with the headers Accept then Content-Type, following no
// redirect. Any failure to send it or to receive the whole answer, the time
// bound and a cancel included, gives "Request failed".
std::expected<HttpAnswer, std::string> post_token_request(const TokenRequest& request);

struct TokenResponse {
  std::string access_token;
  std::string token_type;  // lower case
  std::optional<std::uint64_t> expires_in;
  std::optional<support::SecretString> refresh_token;  // wiped when it goes
  std::optional<std::string> scope;
};

// Reads the token endpoint's answer: a token on status 200, otherwise the
// error text that says what kind of answer came back. The copies of the
// refresh token made while reading are wiped.
std::expected<TokenResponse, std::string> read_token_answer(const HttpAnswer& answer);

// The compact JSON token result, members in a fixed order, absent ones left
// out. Quotation mark, backslash and U+0000 to U+001F are escaped; all other
// characters are written as they are, in UTF-8. Fails (with the JSON writer's
// description) only for text that is not UTF-8, which the reader never gives.
// The text holds the refresh token when the token has one: the caller wipes
// it (support::SecretString); the writer's own copy is wiped.
std::expected<std::string, std::string> write_token_result(const TokenResponse& token);

}  // namespace corvane::signin

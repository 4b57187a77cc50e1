// The token endpoint's answer: status, Content-Type and body as the accounts
// service (or anyone between) sends them. Besides not crashing:
// - only a 200 answer gives a token, and every refusal is one of the known texts;
// - a token read is always written: the token result for the page is the
//   compact JSON of the same members, in the fixed order.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "check.hpp"
#include "signin/token.hpp"

using corvane::fuzz::check;
using corvane::signin::HttpAnswer;

namespace {

bool known_refusal(const std::string& text) {
  static constexpr std::array<std::string_view, 5> kTexts = {
      "Other error: Server returned empty response body", "Failed to parse server response",
      "Other error: Server returned empty error response", "Server returned error response", "Request failed"};
  if (text.starts_with("Other error: Unexpected response Content-Type: \"") &&
      text.ends_with("\", should be `application/json`")) {
    return true;
  }
  for (auto known : kTexts) {
    if (text == known) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  HttpAnswer answer;
  static constexpr std::array<long, 8> kStatuses = {200, 200, 200, 400, 401, 302, 500, 0};
  const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, kStatuses.size());
  answer.status = pick < kStatuses.size() ? kStatuses[pick] : in.ConsumeIntegral<int>();
  if (in.ConsumeBool()) answer.content_type = in.ConsumeRandomLengthString(128);
  answer.body = in.ConsumeRemainingBytesAsString();

  const auto token = corvane::signin::read_token_answer(answer);
  if (!token) {
    check(known_refusal(token.error()), "a refused answer gives one of the known texts");
    return 0;
  }
  check(answer.status == 200, "only a 200 answer gives a token");
  const auto sent = nlohmann::json::parse(answer.body);
  check(sent.at("access_token") == token->access_token, "the access token is passed on as received");
  check(!token->expires_in || sent.at("expires_in") == *token->expires_in, "the lifetime is passed on as received");

  const auto result = corvane::signin::write_token_result(*token);
  check(result.has_value(), "a token that was read can always be written");
  nlohmann::ordered_json expected;
  expected["access_token"] = token->access_token;
  expected["token_type"] = token->token_type;
  if (token->expires_in) expected["expires_in"] = *token->expires_in;
  if (token->refresh_token) expected["refresh_token"] = token->refresh_token->value();
  if (token->scope) expected["scope"] = *token->scope;
  check(*result == expected.dump(), "the token result is the library's compact JSON of the same members");
  return 0;
}

/*
 * Trades a refresh token for a new access token in one blocking POST, then reads the answer twice:
 * for `invalid_grant`, and for the token or error text.
 */
#include "signin/refresh.hpp"

#include <openssl/crypto.h>

#include <nlohmann/json.hpp>

#include "signin/authorize.hpp"
#include "support/url.hpp"

namespace corvane::signin {

namespace {

// True for an error answer that names `invalid_grant`, the accounts
// service's way of saying the refresh token is no longer good.
bool is_invalid_grant(const HttpAnswer& answer) {
  if (answer.status == 200) return false;
  // With exceptions off, a body that is not JSON gives a discarded value, which is_object()
  // rejects, so an HTML error page does not count as expiry.
  const auto body = nlohmann::json::parse(answer.body, nullptr, false);
  if (!body.is_object()) return false;
  const auto error = body.find("error");
  return error != body.end() && error->is_string() && error->get<std::string>() == "invalid_grant";
}

}  // namespace

std::expected<TokenResponse, std::string> refresh_access_token(std::string_view client_id,
                                                               std::string_view refresh_token,
                                                               const FlowSettings& settings,
                                                               const CancelSignal* cancel) {
  auto endpoints = resolve_endpoints(settings.accounts_url);
  if (!endpoints) return std::unexpected(endpoints.error());

  FormPairs pairs = {
      {"grant_type", "refresh_token"},
      {"refresh_token", std::string(refresh_token)},
      {"client_id", std::string(client_id)},
  };
  std::string body = form_serialize(pairs);
  for (auto& [name, value] : pairs) OPENSSL_cleanse(value.data(), value.size());
  auto answer =
      post_token_request(TokenRequest{endpoints->token.href(), body, settings.token_wait, settings.ca_file, cancel});
  // Wiped only after the call, which sends from these bytes, but before the error check, so a
  // failed request wipes them too.
  OPENSSL_cleanse(body.data(), body.size());
  if (!answer) return std::unexpected(answer.error());

  // Both readings need the body, so they precede its wipe. `expired` is tested first because
  // read_token_answer would give only a general error text.
  const bool expired = is_invalid_grant(*answer);
  auto token = read_token_answer(*answer);
  OPENSSL_cleanse(answer->body.data(), answer->body.size());
  if (expired) return std::unexpected(std::string(kSignInExpired));
  return token;
}

}  // namespace corvane::signin

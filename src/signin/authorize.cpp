/*
 * Derives the sign-in endpoints from the accounts service's base URL and builds the authorization
 * URL from them. resolve_endpoints comes first and does all the checking; authorization_url relies
 * on its parsed result and has no error to report.
 */
#include "signin/authorize.hpp"

namespace corvane::signin {
namespace {

std::expected<Url, std::string> endpoint(std::string_view base, std::string_view path) {
  while (base.ends_with('/')) base.remove_suffix(1);
  auto url = parse_url(std::string(base) + std::string(path));
  if (url && url->scheme != "https") {
    return std::unexpected("The accounts service URL must use https, not " + url->scheme);
  }
  return url;
}

}  // namespace

std::expected<Endpoints, std::string> resolve_endpoints(std::string_view accounts_base) {
  auto authorize = endpoint(accounts_base, "/authorize");
  if (!authorize) return std::unexpected(authorize.error());
  auto token = endpoint(accounts_base, "/api/token");
  if (!token) return std::unexpected(token.error());
  // Parsed directly, since endpoint() would refuse this plain http loopback address.
  auto redirect = parse_url(kRedirectUri);
  if (!redirect) return std::unexpected(redirect.error());
  return Endpoints{std::move(*authorize), std::move(*token), std::move(*redirect)};
}

std::string authorization_url(const Endpoints& endpoints, std::string_view client_id, std::string_view state,
                              std::string_view code_challenge) {
  const FormPairs pairs = {
      {"response_type", "code"},         {"client_id", std::string(client_id)},
      {"state", std::string(state)},     {"code_challenge", std::string(code_challenge)},
      {"code_challenge_method", "S256"}, {"redirect_uri", endpoints.redirect.href()},
      {"scope", std::string(kScopes)},
  };
  Url url = endpoints.authorize;
  // A query already there is kept: "a=1" becomes "a=1&response_type=code&...".
  std::string query = url.query.value_or("");
  if (!query.empty()) query += '&';
  query += form_serialize(pairs);
  url.query = std::move(query);
  return url.href();
}

}  // namespace corvane::signin

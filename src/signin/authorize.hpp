#pragma once
// Where the sign-in talks to the accounts service, and the authorization URL
// that the browser opens.
#include <expected>
#include <string>
#include <string_view>

#include "support/url.hpp"

namespace corvane::signin {

inline constexpr std::string_view kDefaultAccountsUrl = "https://accounts.spotify.com";
inline constexpr std::string_view kRedirectUri = "http://127.0.0.1:8888/callback";
inline constexpr std::string_view kScopes =
    "user-read-private user-read-email user-read-playback-state user-modify-playback-state "
    "user-read-currently-playing user-library-read playlist-read-private playlist-read-collaborative streaming";

struct Endpoints {
  Url authorize;
  Url token;
  Url redirect;
};

// Builds the authorization endpoint (<base>/authorize), the token endpoint
// (<base>/api/token) and the redirect URI from the accounts service's base
// URL. A base that does not parse gives the URL parser's text; one that is
// not https is refused, since the code and the verifier travel to it.
std::expected<Endpoints, std::string> resolve_endpoints(std::string_view accounts_base);

// The authorization endpoint with the seven request pairs appended to its
// query, form-encoded, in the order the accounts service documents them.
std::string authorization_url(const Endpoints& endpoints, std::string_view client_id, std::string_view state,
                              std::string_view code_challenge);

}  // namespace corvane::signin

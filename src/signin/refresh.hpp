#pragma once
// Renewing the access token with the refresh token kept from a sign-in: one
// POST to the accounts service's token endpoint, as a public client (the
// client id in the body, no secret).
#include <expected>
#include <string>
#include <string_view>

#include "signin/flow.hpp"
#include "signin/token.hpp"

namespace corvane::signin {

// The accounts service no longer accepts the refresh token (revoked, or past
// its lifetime): the user must sign in through the browser again.
inline constexpr std::string_view kSignInExpired = "Sign-in expired";
// Nothing is kept to refresh with.
inline constexpr std::string_view kNoKeptSignIn = "No kept sign-in";

// Exchanges `refresh_token` for a new access token. Errors are the sign-in's
// texts ("Request failed", "Server returned error response", ...), except an
// `invalid_grant` answer, which gives kSignInExpired. A `cancel` gives the
// request up within about a second ("Request failed").
std::expected<TokenResponse, std::string> refresh_access_token(std::string_view client_id,
                                                               std::string_view refresh_token,
                                                               const FlowSettings& settings,
                                                               const CancelSignal* cancel = nullptr);

}  // namespace corvane::signin

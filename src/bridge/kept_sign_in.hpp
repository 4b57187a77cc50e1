#pragma once
// The commands that keep the user signed in to Spotify across hours and
// restarts: the refresh token of each sign-in is kept by the native side
// (never handed back to the page) and exchanged for new access tokens.
#include <string>

#include "bridge/commands.hpp"

namespace corvane::bridge {

// After a successful sign-in: keeps the token result's refresh token, if it
// has one, and gives the token result the page gets: the same text without
// `refresh_token`, which stays on the native side. A failure to keep it is
// said on standard error; the sign-in stands.
std::string keep_refresh_token(const std::string& client_id, const std::string& token_result);

// `refresh_spotify` {clientId}: a new token result, without `refresh_token`.
Outcome refresh_spotify(const Call& call);

// `forget_spotify`: removes every kept refresh token.
Outcome forget_spotify(const Call& call);

}  // namespace corvane::bridge

#pragma once
// The per-attempt secrets of a sign-in: the PKCE code verifier and its S256
// challenge (RFC 7636), and the state value that ties the redirect to the
// attempt that asked for it.
#include <expected>
#include <string>
#include <string_view>

namespace corvane::signin {

// 32 random bytes, base64url without padding: 43 characters.
std::expected<std::string, std::string> make_code_verifier();

// base64url(SHA-256(verifier)) without padding: 43 characters.
std::string code_challenge_s256(std::string_view verifier);

// 16 random bytes, base64url without padding: 22 characters.
std::expected<std::string, std::string> make_state();

}  // namespace corvane::signin

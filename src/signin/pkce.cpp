/*
 * Draws random bytes from OpenSSL as URL-safe text, and hashes such text into the challenge that
 * goes out ahead of it.
 */
#include "signin/pkce.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

#include "support/base64url.hpp"

namespace corvane::signin {
namespace {

// N counts raw bytes, not characters; a failed draw gives an error, never partly filled text.
template <std::size_t N>
std::expected<std::string, std::string> random_base64url() {
  std::array<unsigned char, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return std::unexpected(std::string("The system's random source failed"));
  }
  auto text = base64url_encode(bytes);
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return text;
}

}  // namespace

std::expected<std::string, std::string> make_code_verifier() { return random_base64url<32>(); }

std::expected<std::string, std::string> make_state() { return random_base64url<16>(); }

// Hashes the verifier's characters, not the 32 bytes they encode, because the server hashes the
// text it is sent.
std::string code_challenge_s256(std::string_view verifier) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  // SHA-256 of fixed-size input into a buffer of the right size cannot fail.
  EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return base64url_encode(digest);
}

}  // namespace corvane::signin

// What a sign-in attempt sends: base64url, the PKCE pair, the state value,
// the endpoints built from the accounts base URL, and the authorization URL.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "signin/authorize.hpp"
#include "signin/pkce.hpp"
#include "support/base64url.hpp"

namespace corvane::signin {
namespace {

// Builds up what a sign-in attempt sends, step by step: base64url text, the PKCE verifier,
// challenge and state made with it, the endpoints derived from a base URL, and last the
// authorization URL that joins them. The tests share no state, so their order does not matter. The
// helper here hands text to the encoder as unsigned bytes with an explicit size, so bytes above
// 0x7F arrive unchanged.
std::string encode(std::string_view text) {
  return base64url_encode({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

TEST(Base64url, EncodesWithoutPaddingInTheUrlAlphabet) {
  // The inputs leave a remainder of one, two or no bytes after groups of three, the places where
  // padding would otherwise appear. The last row reaches both special characters: FB FF BF splits
  // into the six-bit values 62, 63, 62, 63, written "-_-_" where plain base64 has "+/+/".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "-_-_"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(encode(bytes), text);
  // Lengths the sign-in relies on: 16 bytes give 22 characters, 32 give 43.
  for (std::size_t n : {16u, 32u}) {
    // 16 bytes are 128 bits, which need 22 six-bit characters; 32 bytes are 256 bits, which need
    // 43.
    EXPECT_EQ(base64url_encode(std::vector<unsigned char>(n, 0xFF)).size(), n == 16 ? 22u : 43u);
  }
}

TEST(Pkce, MatchesTheRfc7636AppendixBExample) {
  const std::vector<unsigned char> octets = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                             125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                             191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
  const std::string verifier = base64url_encode(octets);
  EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  // The challenge is taken over the 43-character verifier text, not over the 32 octets behind it;
  // hashing the octets would give another value.
  EXPECT_EQ(code_challenge_s256(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, FreshValuesHaveTheirLengthAndAlphabetAndNeverRepeat) {
  const auto in_alphabet = [](const std::string& s) {
    // The cast is needed because isalnum is undefined for a negative char.
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
  };
  // One set serves both kinds of value: a verifier has 43 characters and a state 22, so the two
  // can never be mistaken for a repeat of each other.
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto verifier = make_code_verifier();
    const auto state = make_state();
    // Stops the test here on failure, since the lines below dereference both results.
    ASSERT_TRUE(verifier && state);
    EXPECT_EQ(verifier->size(), 43u);
    EXPECT_EQ(state->size(), 22u);
    EXPECT_EQ(code_challenge_s256(*verifier).size(), 43u);
    EXPECT_TRUE(in_alphabet(*verifier) && in_alphabet(*state));
    EXPECT_TRUE(seen.insert(*verifier).second);
    EXPECT_TRUE(seen.insert(*state).second);
  }
}

TEST(Endpoints, ComeFromTheAccountsBaseUrl) {
  struct Case {
    std::string base, authorize, token;  // authorize holds "error: ..." when the base is refused
  };
  // The accepted rows show the clean-up of a base: trailing slashes go, the host is lower-cased
  // and the default port 443 is dropped, while 4443 stays. 70000 is refused because a port ends at
  // 65535.
  const std::vector<Case> cases = {
      {"https://accounts.spotify.com", "https://accounts.spotify.com/authorize",
       "https://accounts.spotify.com/api/token"},
      {"https://127.0.0.1:4443/", "https://127.0.0.1:4443/authorize", "https://127.0.0.1:4443/api/token"},
      {"https://Example.COM:443//", "https://example.com/authorize", "https://example.com/api/token"},
      {"accounts.spotify.com", "error: relative URL without a base", ""},
      {"https://:1", "error: empty host", ""},
      {"https://h:70000", "error: invalid port number", ""},
      {"http://accounts.spotify.com", "error: The accounts service URL must use https, not http", ""},
  };
  for (const auto& c : cases) {
    const auto endpoints = resolve_endpoints(c.base);
    if (c.authorize.starts_with("error: ")) {
      ASSERT_FALSE(endpoints) << c.base;
      EXPECT_EQ("error: " + endpoints.error(), c.authorize);
      // A refused base has no endpoints to dereference, so the row ends here.
      continue;
    }
    // The streamed text is evaluated only when the assertion fails, so error() is not asked of a
    // successful result.
    ASSERT_TRUE(endpoints) << c.base << ": " << endpoints.error();
    EXPECT_EQ(endpoints->authorize.href(), c.authorize);
    EXPECT_EQ(endpoints->token.href(), c.token);
    // The redirect does not depend on the base: it is the same loopback address in each accepted
    // row, and plain http although the base must be https.
    EXPECT_EQ(endpoints->redirect.href(), "http://127.0.0.1:8888/callback");
  }
}

TEST(AuthorizationUrl, HasTheSevenPairsInOrderFormEncoded) {
  const auto endpoints = resolve_endpoints("https://accounts.spotify.com");
  ASSERT_TRUE(endpoints);
  // Comparing the whole string fixes the order of the pairs as well as their encoding. Spaces
  // between scopes become "+", and the redirect's ":" and "/" become %3A and %2F.
  EXPECT_EQ(authorization_url(*endpoints, "0123456789abcdef0123456789abcdef", "AAAAAAAAAAAAAAAAAAAAAA",
                              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"),
            "https://accounts.spotify.com/authorize?response_type=code"
            "&client_id=0123456789abcdef0123456789abcdef&state=AAAAAAAAAAAAAAAAAAAAAA"
            "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8888%2Fcallback"
            "&scope=user-read-private+user-read-email+user-read-playback-state+user-modify-playback-state"
            "+user-read-currently-playing+user-library-read+playlist-read-private+playlist-read-collaborative"
            "+streaming");
  // The client id goes out as given, only form-encoded.
  EXPECT_NE(authorization_url(*endpoints, "a b&c=\xC3\xA9", "s", "c").find("&client_id=a+b%26c%3D%C3%A9&state="),
            std::string::npos);
}

TEST(AuthorizationUrl, FollowsAQueryTheEndpointAlreadyHas) {
  auto endpoints = resolve_endpoints("https://accounts.spotify.com");
  ASSERT_TRUE(endpoints);
  // A query already on the endpoint stays in front, and the sign-in's pairs follow after "&".
  endpoints->authorize.query = "show_dialog=true";
  EXPECT_TRUE(authorization_url(*endpoints, "id", "s", "c")
                  .starts_with("https://accounts.spotify.com/authorize?show_dialog=true&response_type=code&"));
  // An empty query must leave no stray "&" between the "?" and response_type.
  endpoints->authorize.query = "";
  EXPECT_TRUE(authorization_url(*endpoints, "id", "s", "c")
                  .starts_with("https://accounts.spotify.com/authorize?response_type=code&"));
}

}  // namespace
}  // namespace corvane::signin

#include "bridge/kept_sign_in.hpp"

#include <openssl/crypto.h>

#include <cstdio>

#include "keyring/refresh_token_store.hpp"
#include "signin/refresh.hpp"

namespace corvane::bridge {

namespace {

// A text that holds a secret and is wiped when it goes.
struct Secret {
  std::string value;
  ~Secret() { OPENSSL_cleanse(value.data(), value.size()); }
};

}  // namespace

std::string keep_refresh_token(const std::string& client_id, const std::string& token_result) {
  // Read in order, so the text written back keeps the members' order.
  auto parsed = nlohmann::ordered_json::parse(token_result, nullptr, false);
  auto member = parsed.is_object() ? parsed.find("refresh_token") : parsed.end();
  if (member == parsed.end() || !member->is_string()) return token_result;
  const Secret refresh{member->get<std::string>()};
  auto& kept = member->get_ref<std::string&>();
  OPENSSL_cleanse(kept.data(), kept.size());
  parsed.erase("refresh_token");
  keyring::RefreshTokenStore store;
  if (auto stored = store.keep(client_id, refresh.value); !stored) {
    std::fprintf(stderr, "Corvane: the Spotify sign-in could not be kept: %s\n", stored.error().c_str());
  }
  return parsed.dump();
}

Outcome refresh_spotify(const Call& call) {
  return Deferred{[call]() -> Result {
    auto client_id = string_argument(call, "clientId");
    if (!client_id) return std::unexpected(client_id.error());
    keyring::RefreshTokenStore store;
    auto found = store.find(*client_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(std::string(signin::kNoKeptSignIn));
    const Secret refresh{std::move(**found)};

    auto token = signin::refresh_access_token(*client_id, refresh.value, signin::settings_from_environment());
    if (!token) {
      // A grant the accounts service has ended cannot be used again.
      if (token.error() == signin::kSignInExpired) (void)store.forget_all();
      return std::unexpected(token.error());
    }
    if (token->refresh_token) {
      // The accounts service may rotate the refresh token; keep the new one.
      Secret rotated{std::move(*token->refresh_token)};
      token->refresh_token.reset();
      if (auto stored = store.keep(*client_id, rotated.value); !stored) {
        std::fprintf(stderr, "Corvane: the Spotify sign-in could not be kept: %s\n", stored.error().c_str());
      }
    }
    auto result = signin::write_token_result(*token);
    if (!result) return std::unexpected(result.error());
    return Json(std::move(*result));
  }};
}

Outcome forget_spotify(const Call&) {
  return Deferred{[]() -> Result {
    keyring::RefreshTokenStore store;
    if (auto forgotten = store.forget_all(); !forgotten) return std::unexpected(forgotten.error());
    return Json(nullptr);
  }};
}

}  // namespace corvane::bridge

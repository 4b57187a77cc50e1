#include <openssl/crypto.h>

#include <cstdlib>

#include "signin/authorize.hpp"
#include "signin/flow.hpp"
#include "signin/pkce.hpp"
#include "signin/token.hpp"
#include "support/secret_string.hpp"

namespace corvane::signin {
namespace {

// The code verifier, the authorization code and the request body are wiped
// from memory when the attempt ends.
using Secret = support::SecretString;

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

FlowSettings settings_from_environment() {
  FlowSettings settings;
  if (auto url = non_empty_env("CORVANE_SPOTIFY_ACCOUNTS_URL")) settings.accounts_url = std::move(*url);
  settings.ca_file = non_empty_env("SSL_CERT_FILE");
  return settings;
}

// One sign-in attempt: the OAuth 2.0 authorization code grant with PKCE (S256)
// as a public client, with the redirect caught on 127.0.0.1:8888.
//
//  1. Take the client id exactly as the page passed it.
//  2. Build the authorization endpoint, the token endpoint and the redirect URI;
//     a base URL that does not parse ends the attempt with the parser's text.
//  3. Make the code verifier, its challenge, then the state value.
//  4. Build the authorization URL: seven form-encoded pairs in a fixed order.
//  5. Ask the system browser to open it; its failure is the OS error text.
//  6. Only then bind 127.0.0.1:8888, so a second attempt fails here with the
//     address-in-use text while the first keeps waiting.
//  7. Receive the redirect: one connection, its request line, `code` and `state`.
//  8. The redirect's state must equal ours, else "State mismatch" and no
//     token request is made.
//  9. POST the code, the verifier, the client id and the redirect URI to the
//     token endpoint; the browser's connection waits unanswered meanwhile.
// 10. Read the answer: a token, or the text that names the kind of failure.
// 11. Tell the browser the sign-in worked (83 bytes).
// 12. Write the token result JSON.
// 13. Close the browser's connection, then the listener, then answer.
//
// Any failure after step 6 closes the connection unanswered, then the
// listener, and only then returns, so port 8888 is free whenever this returns.
// Each wait is bounded (redirect 5 min, a begun request line 10 s, token
// request 30 s), and a cancel ends any of them with "Sign-in cancelled" (the
// token request within about a second). A cancel that comes after the token
// has arrived still ends the attempt unanswered: the page no longer waits.
// Nothing secret is written to any output or log.
std::expected<std::string, std::string> run_sign_in(const std::string& client_id, const Hooks& hooks,
                                                    const FlowSettings& settings) {
  auto endpoints = resolve_endpoints(settings.accounts_url);
  if (!endpoints) return std::unexpected(endpoints.error());

  auto verifier_made = make_code_verifier();
  if (!verifier_made) return std::unexpected(verifier_made.error());
  const Secret verifier{std::move(*verifier_made)};
  const std::string challenge = code_challenge_s256(verifier.value());
  auto state = make_state();
  if (!state) return std::unexpected(state.error());

  const std::string authorization = authorization_url(*endpoints, client_id, *state, challenge);

  const CancelSignal* cancel = hooks.cancel.get();
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->cancelled(); };
  const auto cancelled_text = [] { return std::unexpected(std::string(kCancelled)); };

  if (!hooks.open_url) return std::unexpected(std::string("No way to open the browser"));
  if (cancelled()) return cancelled_text();
  if (auto opened = hooks.open_url(authorization); !opened) return std::unexpected(opened.error());
  if (cancelled()) return cancelled_text();

  auto listener = Listener::bind(settings.listener);
  if (!listener) return std::unexpected(listener.error());
  if (hooks.on_listening) hooks.on_listening();

  auto callback = listener->receive(cancel);
  if (!callback) {
    listener->close();
    return std::unexpected(callback.error());
  }
  const Secret code{std::move(callback->code)};
  const auto fail = [&](std::string text) -> std::expected<std::string, std::string> {
    callback->connection.close();
    listener->close();
    return std::unexpected(std::move(text));
  };

  // Also a mismatch when the redirect carried no state at all.
  if (callback->state != *state) return fail("State mismatch");

  FormPairs pairs = {
      {"grant_type", "authorization_code"},         {"code", code.value()},
      {"code_verifier", verifier.value()},          {"client_id", client_id},
      {"redirect_uri", endpoints->redirect.href()},
  };
  const Secret body{form_serialize(pairs)};
  for (auto& [name, value] : pairs) OPENSSL_cleanse(value.data(), value.size());
  auto answer = post_token_request(
      TokenRequest{endpoints->token.href(), body.value(), settings.token_wait, settings.ca_file, cancel});
  if (cancelled()) {
    if (answer) OPENSSL_cleanse(answer->body.data(), answer->body.size());
    return fail(std::string(kCancelled));
  }
  if (!answer) return fail(answer.error());
  auto token = read_token_answer(*answer);
  OPENSSL_cleanse(answer->body.data(), answer->body.size());
  if (!token) return fail(token.error());

  if (auto sent = callback->connection.send_success_answer(); !sent) return fail(sent.error());

  auto result = write_token_result(*token);
  if (!result) return fail(result.error());
  callback->connection.close_after_answer();
  listener->close();
  return std::move(*result);
}

std::expected<std::string, std::string> login_spotify(const std::string& client_id, const Hooks& hooks) {
  return run_sign_in(client_id, hooks, settings_from_environment());
}

}  // namespace corvane::signin

#pragma once
// The sign-in attempt with every setting passed in, so that tests can shorten
// the waits; login_spotify fills these from the environment and the defaults.
#include <chrono>
#include <optional>
#include <string>

#include "signin/authorize.hpp"
#include "signin/listener.hpp"
#include "signin/login.hpp"

namespace corvane::signin {

struct FlowSettings {
  std::string accounts_url{kDefaultAccountsUrl};
  std::optional<std::string> ca_file;
  ListenerOptions listener;
  std::chrono::milliseconds token_wait = std::chrono::seconds(30);
};

// Settings as login_spotify reads them: CORVANE_SPOTIFY_ACCOUNTS_URL and
// SSL_CERT_FILE, each ignored when unset or empty.
FlowSettings settings_from_environment();

std::expected<std::string, std::string> run_sign_in(const std::string& client_id, const Hooks& hooks,
                                                    const FlowSettings& settings);

}  // namespace corvane::signin

#pragma once
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "signin/cancel.hpp"

namespace corvane::signin {

// Opens a URL with the user's default handler. Error: the OS error text.
using OpenUrl = std::function<std::expected<void, std::string>(const std::string& url)>;

struct Hooks {
  OpenUrl open_url;                              // the system browser
  std::function<void()> on_listening{};          // called once the listener is bound (a seam for tests)
  std::shared_ptr<const CancelSignal> cancel{};  // once set, the attempt ends with kCancelled
};

// One complete sign-in attempt; blocks the calling (worker) thread.
// Success: the token result JSON text. Failure: the exact error text.
// Reads CORVANE_SPOTIFY_ACCOUNTS_URL (default https://accounts.spotify.com)
// on every attempt; the token request trusts SSL_CERT_FILE when it is set.
std::expected<std::string, std::string> login_spotify(const std::string& client_id, const Hooks& hooks);

}  // namespace corvane::signin

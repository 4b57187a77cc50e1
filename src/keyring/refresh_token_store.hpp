#pragma once
// Where Corvane keeps the Spotify refresh token between runs: the desktop's
// Secret Service (the GNOME keyring, KDE's wallet) when there is one, else a
// file readable by the user only in the data folder.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/secret_string.hpp"

namespace corvane::keyring {

enum class Backend { SecretService, File };

struct StoreOptions {
  // The folder of the fallback file; empty: the application's data folder.
  std::filesystem::path fallback_dir;
  // Tests turn the Secret Service off to exercise the fallback alone.
  bool try_secret_service = true;
  // How long one call may wait for the Secret Service (an unlock prompt the
  // person leaves open, a service that never answers) before it gives up.
  std::chrono::milliseconds keyring_wait = std::chrono::seconds(30);
  // A descriptor that becomes readable when the caller gives up (the page's
  // cancel, the application closing): a waiting keyring call ends at once.
  int interrupt_fd = -1;
};

// A refresh token and the moment the person gave consent for it (the
// browser sign-in), in milliseconds since the epoch. Spotify ends the grant
// six months after the consent, whatever the refreshes in between. Tokens
// kept by earlier versions have no date.
struct KeptToken {
  support::SecretString refresh_token;
  std::optional<std::int64_t> consented_at;
};

// A damaged fallback file moved aside (storage/damaged_file.hpp).
struct SetAside {
  std::filesystem::path file;  // where it was
  std::filesystem::path copy;  // where it is now
};

// The keyring call was given up: the wait passed, or the caller interrupted it.
inline constexpr std::string_view kKeyringTimedOut = "The keyring did not answer in time";
inline constexpr std::string_view kKeyringInterrupted = "The keyring call was given up";

class RefreshTokenStore {
 public:
  explicit RefreshTokenStore(StoreOptions options = {});

  // Keeps `refresh_token` for `client_id`, replacing what was kept before.
  // Only when there is no Secret Service to talk to (no session bus, nobody
  // owns the name) does it go to the file; a service that refuses, or does
  // not answer in time, is an error with its text.
  std::expected<Backend, std::string> keep(std::string_view client_id, std::string_view refresh_token,
                                           std::optional<std::int64_t> consented_at);

  // The refresh token kept for `client_id`, or nothing when none is kept.
  std::expected<std::optional<KeptToken>, std::string> find(std::string_view client_id);

  // Removes every refresh token Corvane keeps, in both places.
  std::expected<void, std::string> forget_all();

  // The fallback file's path (it may not exist).
  std::expected<std::filesystem::path, std::string> fallback_path() const;

  // The damaged fallback files this store's calls have set aside.
  const std::vector<SetAside>& set_aside() const { return set_aside_; }

 private:
  StoreOptions options_;
  std::vector<SetAside> set_aside_;
};

}  // namespace corvane::keyring

#pragma once
// Where Corvane keeps the Spotify refresh token between runs: the desktop's
// Secret Service (the GNOME keyring, KDE's wallet) when one answers, else a
// file readable by the user only in the data folder.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::keyring {

enum class Backend { SecretService, File };

struct StoreOptions {
  // The folder of the fallback file; empty: the application's data folder.
  std::filesystem::path fallback_dir;
  // Tests turn the Secret Service off to exercise the fallback alone.
  bool try_secret_service = true;
};

class RefreshTokenStore {
 public:
  explicit RefreshTokenStore(StoreOptions options = {});

  // Keeps `refresh_token` for `client_id`, replacing what was kept before.
  std::expected<Backend, std::string> keep(std::string_view client_id, std::string_view refresh_token);

  // The refresh token kept for `client_id`, or nothing when none is kept.
  std::expected<std::optional<std::string>, std::string> find(std::string_view client_id);

  // Removes every refresh token Corvane keeps, in both places.
  std::expected<void, std::string> forget_all();

  // The fallback file's path (it may not exist).
  std::expected<std::filesystem::path, std::string> fallback_path() const;

 private:
  StoreOptions options_;
};

}  // namespace corvane::keyring

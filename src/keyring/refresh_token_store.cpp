#include "keyring/refresh_token_store.hpp"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "storage/list_file.hpp"
#include "support/app_identity.hpp"
#include "support/os_error.hpp"

namespace corvane::keyring {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFallbackName = "spotify-sign-in.json";

// Items are found by these attributes; "application" lets sign-out remove
// every client id's token at once.
const SecretSchema* schema() {
  // clang-format off: the C struct's unused trailing members stay on one line.
  static const SecretSchema value = {
      "com.corvane.app.SpotifyRefreshToken",
      SECRET_SCHEMA_NONE,
      {
          {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"client_id", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // clang-format on
  return &value;
}

constexpr const char* kApplication = kApplicationId;

struct ErrorOwner {
  GError* error = nullptr;
  ~ErrorOwner() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error ? error->message : "unknown error"; }
};

// True when the failure means there is no Secret Service to talk to (no
// session bus, nothing owns the name, no default collection), as opposed to
// a service that answered with a refusal.
bool service_missing(const GError* error) {
  if (error == nullptr) return false;
  if (error->domain == G_DBUS_ERROR) return true;
  if (error->domain == G_IO_ERROR) return true;
  if (error->domain == SECRET_ERROR) return error->code == SECRET_ERROR_NO_SUCH_OBJECT;
  return false;
}

// Says once per run, on standard error, that the file is in use. Names the
// place, never the token.
void announce_fallback(const fs::path& path) {
  static std::once_flag once;
  std::call_once(once, [&] {
    std::fprintf(stderr,
                 "Corvane: no Secret Service answered; the Spotify sign-in is kept in %s (readable by you only)\n",
                 path.c_str());
  });
}

void wipe(std::string& text) { OPENSSL_cleanse(text.data(), text.size()); }

// The fallback file: {"<client id>": "<refresh token>", ...}.
std::expected<nlohmann::json, std::string> read_fallback(const fs::path& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  ErrorOwner failure;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &failure.error)) {
    if (g_error_matches(failure.error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) return nlohmann::json::object();
    return std::unexpected(failure.text());
  }
  std::string text(contents, length);
  OPENSSL_cleanse(contents, length);
  g_free(contents);
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  wipe(text);
  // A damaged file keeps nothing usable; the next sign-in replaces it.
  if (!parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

std::expected<void, std::string> write_fallback(const fs::path& path, const nlohmann::json& kept) {
  if (kept.empty()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error_description(errno));
    return {};
  }
  std::string text = kept.dump();
  ErrorOwner failure;
  // Written to a temporary file, synced and renamed over the old one: the
  // file is always whole, and created readable by the user only.
  const gboolean written = g_file_set_contents_full(
      path.c_str(), text.data(), static_cast<gssize>(text.size()),
      static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0600,
      &failure.error);
  wipe(text);
  if (!written) return std::unexpected(failure.text());
  return {};
}

}  // namespace

RefreshTokenStore::RefreshTokenStore(StoreOptions options) : options_(std::move(options)) {}

std::expected<fs::path, std::string> RefreshTokenStore::fallback_path() const {
  if (!options_.fallback_dir.empty()) return options_.fallback_dir / kFallbackName;
  auto dir = storage::ensure_app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return *dir / kFallbackName;
}

std::expected<Backend, std::string> RefreshTokenStore::keep(std::string_view client_id,
                                                            std::string_view refresh_token) {
  const std::string id(client_id);
  if (options_.try_secret_service) {
    const std::string label = "Corvane: Spotify sign-in (client " + id + ")";
    std::string secret(refresh_token);
    ErrorOwner failure;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &failure.error, "application", kApplication, "client_id", id.c_str(), nullptr);
    wipe(secret);
    if (stored) {
      // A token kept in the file by an earlier run without a keyring goes.
      if (auto path = fallback_path()) {
        if (auto kept = read_fallback(*path); kept && kept->contains(id)) {
          kept->erase(id);
          (void)write_fallback(*path, *kept);
        }
      }
      return Backend::SecretService;
    }
    if (!service_missing(failure.error)) return std::unexpected(failure.text());
  }
  auto path = fallback_path();
  if (!path) return std::unexpected(path.error());
  auto kept = read_fallback(*path);
  if (!kept) return std::unexpected(kept.error());
  (*kept)[id] = std::string(refresh_token);
  auto written = write_fallback(*path, *kept);
  if (!written) return std::unexpected(written.error());
  if (options_.try_secret_service) announce_fallback(*path);
  return Backend::File;
}

std::expected<std::optional<std::string>, std::string> RefreshTokenStore::find(std::string_view client_id) {
  const std::string id(client_id);
  if (options_.try_secret_service) {
    ErrorOwner failure;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &failure.error, "application", kApplication,
                                               "client_id", id.c_str(), nullptr);
    if (found != nullptr) {
      std::string token(found);
      secret_password_free(found);
      return token;
    }
    if (failure.error != nullptr && !service_missing(failure.error)) return std::unexpected(failure.text());
  }
  auto path = fallback_path();
  if (!path) return std::unexpected(path.error());
  auto kept = read_fallback(*path);
  if (!kept) return std::unexpected(kept.error());
  auto it = kept->find(id);
  if (it == kept->end() || !it->is_string()) return std::optional<std::string>{};
  return std::optional<std::string>(it->get<std::string>());
}

std::expected<void, std::string> RefreshTokenStore::forget_all() {
  if (options_.try_secret_service) {
    ErrorOwner failure;
    const gboolean cleared =
        secret_password_clear_sync(schema(), nullptr, &failure.error, "application", kApplication, nullptr);
    (void)cleared;  // FALSE with no error: there was nothing to remove
    if (failure.error != nullptr && !service_missing(failure.error)) return std::unexpected(failure.text());
  }
  auto path = fallback_path();
  if (!path) return std::unexpected(path.error());
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error_description(errno));
  return {};
}

}  // namespace corvane::keyring

#include "keyring/refresh_token_store.hpp"

#include <libsecret/secret.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "storage/damaged_file.hpp"
#include "storage/data_folder.hpp"
#include "support/app_identity.hpp"
#include "support/os_error.hpp"
#include "support/unique_fd.hpp"

namespace corvane::keyring {

namespace fs = std::filesystem;
using support::wipe_secret;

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

// True when the failure means there is no Secret Service to talk to: nobody
// owns the name and nothing can be started for it, or no collection to keep
// anything in. A service that answered with a refusal (access denied, a
// locked collection, a dismissed prompt, an unknown method) is not missing.
bool no_service(const GError* error) {
  if (error == nullptr) return false;
  if (error->domain == G_SPAWN_ERROR) return true;
  if (error->domain == SECRET_ERROR) return error->code == SECRET_ERROR_NO_SUCH_OBJECT;
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
      return true;
    default:
      return false;
  }
}

// One keyring call's bound: its GCancellable is cancelled when the wait
// passes or the caller's interrupt descriptor becomes readable, whichever
// comes first. libsecret's calls then end with G_IO_ERROR_CANCELLED (an
// open prompt is dismissed).
class BoundedWait {
 public:
  BoundedWait(std::chrono::milliseconds wait, int interrupt_fd)
      : cancellable_(g_cancellable_new()), done_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    watcher_ = std::thread([this, wait, interrupt_fd] { watch(wait, interrupt_fd); });
  }
  ~BoundedWait() {
    stop_.store(true);
    if (done_) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(done_.get(), &one, sizeof one);
    }
    watcher_.join();
    g_object_unref(cancellable_);
  }
  BoundedWait(const BoundedWait&) = delete;
  BoundedWait& operator=(const BoundedWait&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

  // The error text of a call that ended because it was given up.
  std::string given_up_text() const {
    return std::string(interrupted_.load() ? kKeyringInterrupted : kKeyringTimedOut);
  }
  bool given_up(const GError* error) const {
    return g_cancellable_is_cancelled(cancellable_) || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  }

 private:
  void watch(std::chrono::milliseconds wait, int interrupt_fd) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
      if (left.count() <= 0) break;
      pollfd fds[2] = {{done_.get(), POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
      // Without an eventfd, look at the stop flag often.
      const int slice = done_ ? static_cast<int>(std::min<long long>(left.count(), 60'000)) : 50;
      const int ready = ::poll(fds, 2, slice);
      if (ready < 0 && errno != EINTR) break;
      if (stop_.load() || (fds[0].revents & POLLIN) != 0) return;
      if ((fds[1].revents & POLLIN) != 0) {
        interrupted_.store(true);
        break;
      }
    }
    g_cancellable_cancel(cancellable_);
  }

  GCancellable* cancellable_;
  support::UniqueFd done_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> interrupted_{false};
  std::thread watcher_;
};

enum class Bus { Present, None };

// Whether there is a session bus to find a Secret Service on. Every way of
// not getting one (no address and no socket, a dead socket, no dbus-launch to
// start one: a spawn error, not a D-Bus one) means "no Secret Service".
std::expected<Bus, std::string> session_bus(const BoundedWait& wait) {
  ErrorOwner failure;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, wait.cancellable(), &failure.error);
  if (bus != nullptr) {
    g_object_unref(bus);
    return Bus::Present;
  }
  if (wait.given_up(failure.error)) return std::unexpected(wait.given_up_text());
  return Bus::None;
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

// Wipes every string inside a JSON value (the tokens it holds). Walks the
// value with a list of its own rather than by recursion, so that a file nested
// deeper than the stack allows is wiped too. Throws nothing (running out of
// memory for the list ends the process), so that it can run on every way out
// of a function.
void wipe_json(nlohmann::json& value) noexcept {
  std::vector<nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    nlohmann::json* next = pending.back();
    pending.pop_back();
    if (auto* text = next->get_ptr<nlohmann::json::string_t*>()) {
      wipe_secret(*text);
    } else if (auto* members = next->get_ptr<nlohmann::json::object_t*>()) {
      for (auto& member : *members) pending.push_back(&member.second);
    } else if (auto* items = next->get_ptr<nlohmann::json::array_t*>()) {
      for (auto& item : *items) pending.push_back(&item);
    }
  }
}

// The secret of a keyring item, or an entry of the fallback file:
// {"refresh_token": "...", "consented_at": <ms>}. Earlier versions kept the
// bare token (a keyring secret) or a bare string (a file entry): no date.
nlohmann::json token_entry(std::string_view refresh_token, std::optional<std::int64_t> consented_at) {
  nlohmann::json entry = {{"refresh_token", std::string(refresh_token)}};
  if (consented_at) entry["consented_at"] = *consented_at;
  return entry;
}

std::optional<KeptToken> read_entry(const nlohmann::json& entry) {
  if (entry.is_string()) return KeptToken{support::SecretString(entry.get<std::string>()), std::nullopt};
  if (!entry.is_object()) return std::nullopt;
  const auto token = entry.find("refresh_token");
  if (token == entry.end() || !token->is_string()) return std::nullopt;
  KeptToken kept{support::SecretString(token->get<std::string>()), std::nullopt};
  if (const auto date = entry.find("consented_at"); date != entry.end() && date->is_number_integer()) {
    kept.consented_at = date->get<std::int64_t>();
  }
  return kept;
}

KeptToken read_secret(std::string secret) {
  auto parsed = nlohmann::json::parse(secret, nullptr, false);
  std::optional<KeptToken> kept = parsed.is_object() ? read_entry(parsed) : std::nullopt;
  wipe_json(parsed);
  if (kept) {
    wipe_secret(secret);
    return std::move(*kept);
  }
  return KeptToken{support::SecretString(std::move(secret)), std::nullopt};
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
  wipe_secret(text);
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

namespace {

// The fallback file's text, or nothing when there is no file. A file that
// cannot be opened or read (no permission, too many files open) is not
// damaged: it stays as it is, and the call fails with the reason.
std::expected<std::optional<std::string>, std::string> read_fallback_text(const fs::path& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  ErrorOwner failure;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &failure.error)) {
    if (g_error_matches(failure.error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) return std::nullopt;
    return std::unexpected(failure.text());
  }
  std::string text(contents, length);
  OPENSSL_cleanse(contents, length);
  g_free(contents);
  return text;
}

// The fallback file as a JSON object: {"<client id>": <entry>, ...}. A file
// that is not such an object is set aside (never overwritten) and the store
// starts from none.
std::expected<nlohmann::json, std::string> read_fallback(const fs::path& path, std::vector<SetAside>& set_aside) {
  auto text = read_fallback_text(path);
  if (!text) return std::unexpected(text.error());
  std::optional<std::string>& contents = *text;
  if (!contents) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(*contents, nullptr, false);
  wipe_secret(*contents);
  if (parsed.is_object()) return parsed;
  wipe_json(parsed);
  auto moved = storage::set_aside_damaged_file(path);
  if (!moved) return std::unexpected("the damaged file " + path.string() + " could not be set aside: " + moved.error());
  set_aside.push_back(SetAside{path, *moved});
  return nlohmann::json::object();
}

}  // namespace

std::expected<Backend, std::string> RefreshTokenStore::keep(std::string_view client_id, std::string_view refresh_token,
                                                            std::optional<std::int64_t> consented_at) {
  const std::string id(client_id);
  auto entry = token_entry(refresh_token, consented_at);
  struct Wiped {
    nlohmann::json& value;
    ~Wiped() { wipe_json(value); }
  } wiped{entry};

  if (options_.try_secret_service) {
    const BoundedWait wait(options_.keyring_wait, options_.interrupt_fd);
    auto bus = session_bus(wait);
    if (!bus) return std::unexpected(bus.error());
    if (*bus == Bus::Present) {
      const std::string label = "Corvane: Spotify sign-in (client " + id + ")";
      std::string secret = entry.dump();
      ErrorOwner failure;
      const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                         secret.c_str(), wait.cancellable(), &failure.error,
                                                         "application", kApplication, "client_id", id.c_str(), nullptr);
      wipe_secret(secret);
      if (stored) {
        // A token kept in the file by an earlier run without a keyring goes.
        if (auto path = fallback_path()) {
          if (auto kept = read_fallback(*path, set_aside_); kept && kept->contains(id)) {
            kept->erase(id);
            (void)write_fallback(*path, *kept);
            wipe_json(*kept);
          }
        }
        return Backend::SecretService;
      }
      if (wait.given_up(failure.error)) return std::unexpected(wait.given_up_text());
      if (failure.error == nullptr) return std::unexpected(std::string("the keyring refused to keep the sign-in"));
      if (!no_service(failure.error)) return std::unexpected(failure.text());
    }
  }
  auto path = fallback_path();
  if (!path) return std::unexpected(path.error());
  auto kept = read_fallback(*path, set_aside_);
  if (!kept) return std::unexpected(kept.error());
  if (auto old = kept->find(id); old != kept->end()) wipe_json(*old);
  (*kept)[id] = entry;
  auto written = write_fallback(*path, *kept);
  wipe_json(*kept);
  if (!written) return std::unexpected(written.error());
  if (options_.try_secret_service) announce_fallback(*path);
  return Backend::File;
}

std::expected<std::optional<KeptToken>, std::string> RefreshTokenStore::find(std::string_view client_id) {
  const std::string id(client_id);
  if (options_.try_secret_service) {
    const BoundedWait wait(options_.keyring_wait, options_.interrupt_fd);
    auto bus = session_bus(wait);
    if (!bus) return std::unexpected(bus.error());
    if (*bus == Bus::Present) {
      ErrorOwner failure;
      gchar* found = secret_password_lookup_sync(schema(), wait.cancellable(), &failure.error, "application",
                                                 kApplication, "client_id", id.c_str(), nullptr);
      if (found != nullptr) {
        std::string secret(found);
        secret_password_free(found);
        return read_secret(std::move(secret));
      }
      if (wait.given_up(failure.error)) return std::unexpected(wait.given_up_text());
      if (failure.error != nullptr && !no_service(failure.error)) return std::unexpected(failure.text());
    }
  }
  auto path = fallback_path();
  if (!path) return std::unexpected(path.error());
  auto kept = read_fallback(*path, set_aside_);
  if (!kept) return std::unexpected(kept.error());
  std::optional<KeptToken> token;
  if (auto it = kept->find(id); it != kept->end()) token = read_entry(*it);
  wipe_json(*kept);
  return token;
}

std::expected<void, std::string> RefreshTokenStore::forget_all() {
  std::optional<std::string> refused;
  if (options_.try_secret_service) {
    const BoundedWait wait(options_.keyring_wait, options_.interrupt_fd);
    auto bus = session_bus(wait);
    if (!bus) {
      refused = bus.error();
    } else if (*bus == Bus::Present) {
      ErrorOwner failure;
      const gboolean cleared = secret_password_clear_sync(schema(), wait.cancellable(), &failure.error, "application",
                                                          kApplication, nullptr);
      (void)cleared;  // FALSE with no error: there was nothing to remove
      if (wait.given_up(failure.error)) refused = wait.given_up_text();
      else if (failure.error != nullptr && !no_service(failure.error)) refused = failure.text();
    }
  }
  // The file goes whatever the keyring said: nothing is left where it can go.
  auto path = fallback_path();
  if (!path) return std::unexpected(path.error());
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error_description(errno));
  if (refused) return std::unexpected(*refused);
  return {};
}

}  // namespace corvane::keyring

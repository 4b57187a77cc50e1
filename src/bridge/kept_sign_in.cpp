#include "bridge/kept_sign_in.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bridge/arguments.hpp"
#include "signin/refresh.hpp"
#include "support/secret_string.hpp"

namespace corvane::bridge {

namespace {

using support::SecretString;
using OrderedJson = nlohmann::ordered_json;

void say_not_kept(const std::string& why) {
  std::fprintf(stderr, "Corvane: the Spotify sign-in could not be kept: %s\n", why.c_str());
}

void add_set_aside(OrderedJson& result, const keyring::RefreshTokenStore& store) {
  if (store.set_aside().empty()) return;
  const auto& moved = store.set_aside().back();
  result["set_aside"] = {{"file", moved.file.string()}, {"copy", moved.copy.string()}};
}

}  // namespace

KeptSignIn::KeptSignIn(KeptSignInSettings settings) : settings_(std::move(settings)) {}

KeptSignIn::Ticket KeptSignIn::begin_decision() {
  const std::lock_guard lock(model_);
  return decisions_.begin_decision();
}

// The store's turn may be held through a keyring call; the model has its own
// short lock, so that taking a ticket on the main thread never waits for the
// keyring.
bool KeptSignIn::write_as_decision(Ticket ticket, const std::function<bool()>& write) {
  const std::lock_guard turn(store_turn_);
  {
    const std::lock_guard lock(model_);
    if (!decisions_.decision_may_write(ticket)) return false;
  }
  if (write()) {
    const std::lock_guard lock(model_);
    decisions_.decision_wrote(ticket);
  }
  return true;
}

bool KeptSignIn::write_as_refresh(KeptDecisions::Reading reading, const std::function<void()>& write) {
  const std::lock_guard turn(store_turn_);
  {
    const std::lock_guard lock(model_);
    if (!decisions_.refresh_may_write(reading)) return false;
  }
  write();
  return true;
}

keyring::RefreshTokenStore KeptSignIn::store(const signin::CancelSignal* cancel) const {
  keyring::StoreOptions options = settings_.store;
  options.interrupt_fd = cancel != nullptr ? cancel->fd() : -1;
  return keyring::RefreshTokenStore(std::move(options));
}

std::int64_t KeptSignIn::now_ms() const {
  if (settings_.now_ms) return settings_.now_ms();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::expected<std::string, std::string> KeptSignIn::keep(Ticket ticket, const std::string& client_id,
                                                         const std::string& token_result,
                                                         const signin::CancelSignal* cancel) {
  // Read in order, so the text written back keeps the members' order.
  auto parsed = OrderedJson::parse(token_result, nullptr, false);
  auto member = parsed.is_object() ? parsed.find("refresh_token") : parsed.end();
  if (member == parsed.end() || !member->is_string()) return token_result;
  const SecretString refresh(member->get<std::string>());
  support::wipe_secret(member->get_ref<std::string&>());
  parsed.erase("refresh_token");

  // The browser sign-in that just ended is the person's consent.
  const std::int64_t consented_at = now_ms();
  auto kept_store = store(cancel);
  std::expected<keyring::Backend, std::string> stored = std::unexpected(std::string());
  const bool applied = write_as_decision(ticket, [&] {
    stored = kept_store.keep(client_id, refresh.value(), consented_at);
    return stored.has_value();
  });
  // The page no longer waits for a sign-in it cancelled.
  if (cancel != nullptr && cancel->cancelled()) return std::unexpected(std::string(signin::kCancelled));
  if (applied && stored) {
    parsed["consented_at"] = consented_at;
  } else if (applied) {
    say_not_kept(stored.error());
    parsed["keep_error"] = stored.error();
  }
  add_set_aside(parsed, kept_store);
  return parsed.dump();
}

Result KeptSignIn::refresh(const std::string& client_id, const signin::CancelSignal* cancel) {
  auto kept_store = store(cancel);
  // What this refresh carries on: the kept token as the decisions left it.
  KeptDecisions::Reading reading;
  std::expected<std::optional<keyring::KeptToken>, std::string> found = std::nullopt;
  {
    const std::lock_guard turn(store_turn_);
    {
      const std::lock_guard lock(model_);
      reading = decisions_.read();
    }
    found = kept_store.find(client_id);
  }
  if (!found) return std::unexpected(found.error());
  std::optional<keyring::KeptToken>& kept_token = *found;
  if (!kept_token) {
    if (!kept_store.set_aside().empty()) {
      const auto& moved = kept_store.set_aside().back();
      return std::unexpected(std::string(kKeptSignInSetAside) + moved.file.string() + "\n" + moved.copy.string());
    }
    return std::unexpected(std::string(signin::kNoKeptSignIn));
  }
  const keyring::KeptToken kept = std::move(*kept_token);

  auto token = signin::refresh_access_token(client_id, kept.refresh_token.value(), settings_.flow(), cancel);
  // What the answer changes is written even when the window closes meanwhile
  // (its keyring call is not given up; the closing window bounds how long it
  // waits): a rotated token is the only one that still works.
  auto write_store = store(nullptr);
  if (!token) {
    // A grant the accounts service has ended cannot be used again.
    if (token.error() == signin::kSignInExpired) {
      write_as_refresh(reading, [&] { (void)write_store.forget_all(); });
    }
    return std::unexpected(token.error());
  }
  std::optional<std::string> not_kept;
  if (auto& fresh = token->refresh_token) {
    // The accounts service may rotate the refresh token; keep the new one,
    // with the consent it still stands on.
    const SecretString rotated(std::move(*fresh));
    fresh.reset();
    write_as_refresh(reading, [&] {
      if (auto stored = write_store.keep(client_id, rotated.value(), kept.consented_at); !stored) {
        say_not_kept(stored.error());
        not_kept = stored.error();
      }
    });
  }
  auto text = signin::write_token_result(*token);
  if (!text) return std::unexpected(text.error());
  auto result = OrderedJson::parse(*text);
  support::wipe_secret(*text);
  if (kept.consented_at) result["consented_at"] = *kept.consented_at;
  if (not_kept) result["keep_error"] = *not_kept;
  add_set_aside(result, kept_store);
  add_set_aside(result, write_store);
  return Json(result.dump());
}

Result KeptSignIn::forget(Ticket ticket, const signin::CancelSignal* cancel) {
  auto kept_store = store(cancel);
  std::expected<void, std::string> forgotten;
  write_as_decision(ticket, [&] {
    forgotten = kept_store.forget_all();
    return forgotten.has_value();
  });
  if (!forgotten) return std::unexpected(forgotten.error());
  return Json(nullptr);
}

KeptSignIn& kept_sign_in() {
  // Never destroyed: a worker may still use it while the process exits.
  static auto* instance = new KeptSignIn;
  return *instance;
}

Outcome refresh_spotify(const Call& call) {
  // Registered here, on the main thread; only the application's closing
  // cancels a refresh (its reading of the kept token and its request).
  auto attempt = std::make_shared<signin::ActiveAttempt>(signin::AttemptKind::Background);
  return Deferred{[call, attempt]() -> Result {
    auto client_id = string_argument(call, "clientId");
    if (!client_id) return std::unexpected(client_id.error());
    return kept_sign_in().refresh(*client_id, attempt->signal().get());
  }};
}

Outcome forget_spotify(const Call&) {
  auto attempt = std::make_shared<signin::ActiveAttempt>(signin::AttemptKind::Background);
  const auto ticket = kept_sign_in().begin_decision();
  return Deferred{[attempt, ticket]() -> Result { return kept_sign_in().forget(ticket, attempt->signal().get()); }};
}

}  // namespace corvane::bridge

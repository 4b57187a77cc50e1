#pragma once
// The commands that keep the user signed in to Spotify across hours and
// restarts: the refresh token of each sign-in is kept by the native side
// (never handed back to the page) and exchanged for new access tokens.
//
// Beyond the token's own members, the token results handed to the page may
// end with:
//   consented_at  number: when the person gave consent in the browser (ms
//                 since the epoch); Spotify ends the grant six months later.
//                 Absent when not known (a token kept by an earlier version).
//   keep_error    string: the refresh token could not be kept, and why; the
//                 sign-in then lasts as long as its access token.
//   set_aside     {file, copy}: a damaged kept file was moved aside.
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"
#include "keyring/refresh_token_store.hpp"
#include "signin/cancel.hpp"
#include "signin/flow.hpp"

namespace corvane::bridge {

// The error of a refresh that found nothing but a damaged kept file, which was
// set aside: this text, the file's path, a line break, the copy's path.
inline constexpr std::string_view kKeptSignInSetAside = "Kept sign-in set aside: ";

struct KeptSignInSettings {
  keyring::StoreOptions store;  // its interrupt_fd is set per call
  std::function<signin::FlowSettings()> flow = signin::settings_from_environment;
  std::function<std::int64_t()> now_ms;  // empty: the system clock
};

// What is kept is decided by the newest sign-in or sign-out alone. Each one
// takes a ticket when it starts; its write is applied unless a newer one's
// write already was. A refresh takes a ticket too, and its result (a rotated
// token kept, an ended grant forgotten) is applied only if no sign-in or
// sign-out started or wrote meanwhile. Writes to the store happen one at a time.
class KeptSignIn {
 public:
  using Ticket = std::uint64_t;

  explicit KeptSignIn(KeptSignInSettings settings = {});

  // Taken on the main thread when the command arrives, so that tickets follow
  // the order in which the page asked.
  Ticket begin_decision();
  Ticket begin_refresh();

  // After a successful sign-in: keeps the token result's refresh token, if it
  // has one, and gives the token result the page gets: the same text without
  // `refresh_token`, with the members above. A cancel during a keyring wait
  // ends the sign-in with "Sign-in cancelled".
  std::expected<std::string, std::string> keep(Ticket ticket, const std::string& client_id,
                                               const std::string& token_result, const signin::CancelSignal* cancel);

  // A new token result from the kept refresh token, without `refresh_token`.
  Result refresh(Ticket ticket, const std::string& client_id, const signin::CancelSignal* cancel);

  // Removes every kept refresh token.
  Result forget(Ticket ticket, const signin::CancelSignal* cancel);

 private:
  keyring::RefreshTokenStore store(const signin::CancelSignal* cancel) const;
  std::int64_t now_ms() const;
  // Run `write`, one at a time, when the ticket still may write.
  bool write_as_decision(Ticket ticket, const std::function<void()>& write);
  bool write_as_refresh(Ticket ticket, const std::function<void()>& write);

  KeptSignInSettings settings_;
  std::mutex writes_;     // one write to the store at a time
  std::mutex tickets_;    // the three counters below
  Ticket decisions_ = 0;  // tickets handed to sign-ins and sign-outs
  Ticket written_ = 0;    // the newest decision whose write was applied
  Ticket changes_ = 0;    // counts decisions started and written; a refresh's ticket
};

// The one the commands use.
KeptSignIn& kept_sign_in();

// `refresh_spotify` {clientId}: a new token result, without `refresh_token`.
Outcome refresh_spotify(const Call& call);

// `forget_spotify`: removes every kept refresh token.
Outcome forget_spotify(const Call& call);

}  // namespace corvane::bridge

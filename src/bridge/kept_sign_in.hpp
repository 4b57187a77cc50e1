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

// Who decides what is kept, as one model to check against its rule: only the
// newest sign-in or sign-out that wrote decides. Sign-ins and sign-outs are
// decisions, numbered in the order the page asked for them; a refresh only
// carries on the decision whose token it read.
//  - A decision writes unless a newer decision has written already.
//  - A refresh writes (its rotated token, or forgetting a grant that ended)
//    unless a decision has written since it read the kept token.
// A decision that never writes (cancelled, failed, refused by the store)
// decides nothing, so it cannot make a refresh drop a rotated token. Not
// synchronised: KeptSignIn holds its lock around every use.
class KeptDecisions {
 public:
  using Ticket = std::uint64_t;
  // What a refresh saw when it read the kept token.
  struct Reading {
    std::uint64_t writes = 0;
  };

  Ticket begin_decision() { return ++decisions_; }
  Reading read() const { return Reading{writes_}; }
  bool decision_may_write(Ticket ticket) const { return newest_written_ < ticket; }
  void decision_wrote(Ticket ticket) {
    newest_written_ = ticket;
    ++writes_;
  }
  bool refresh_may_write(Reading reading) const { return writes_ == reading.writes; }

 private:
  Ticket decisions_ = 0;       // tickets handed out
  Ticket newest_written_ = 0;  // the newest decision that wrote
  std::uint64_t writes_ = 0;   // decisions that wrote
};

// The kept sign-in's commands on the model above. Reads and writes of the
// store happen one at a time; a refresh's read and its write each take that
// turn, with the accounts service's request between them.
class KeptSignIn {
 public:
  using Ticket = KeptDecisions::Ticket;

  explicit KeptSignIn(KeptSignInSettings settings = {});

  // Taken on the main thread when the command arrives, so that decisions
  // follow the order in which the page asked.
  Ticket begin_decision();

  // After a successful sign-in: keeps the token result's refresh token, if it
  // has one, and gives the token result the page gets: the same text without
  // `refresh_token`, with the members above. A cancel during a keyring wait
  // ends the sign-in with "Sign-in cancelled".
  std::expected<std::string, std::string> keep(Ticket ticket, const std::string& client_id,
                                               const std::string& token_result, const signin::CancelSignal* cancel);

  // A new token result from the kept refresh token, without `refresh_token`.
  // `cancel` gives up the reading and the request; a rotated token that came
  // back is kept all the same (the old one no longer works), also while the
  // window closes.
  Result refresh(const std::string& client_id, const signin::CancelSignal* cancel);

  // Removes every kept refresh token.
  Result forget(Ticket ticket, const signin::CancelSignal* cancel);

 private:
  keyring::RefreshTokenStore store(const signin::CancelSignal* cancel) const;
  std::int64_t now_ms() const;
  // Runs `write` as the decision's, when the model lets it; `write` answers
  // whether it changed the store. Answers whether it ran.
  bool write_as_decision(Ticket ticket, const std::function<bool()>& write);
  // Runs `write` for a refresh that read at `reading`, when the model lets it.
  bool write_as_refresh(KeptDecisions::Reading reading, const std::function<void()>& write);

  KeptSignInSettings settings_;
  std::mutex store_turn_;  // one read or write of the store at a time, held through a keyring call
  std::mutex model_;       // the model, never held through a keyring call
  KeptDecisions decisions_;
};

// The one the commands use.
KeptSignIn& kept_sign_in();

// `refresh_spotify` {clientId}: a new token result, without `refresh_token`.
Outcome refresh_spotify(const Call& call);

// `forget_spotify`: removes every kept refresh token.
Outcome forget_spotify(const Call& call);

}  // namespace corvane::bridge

#pragma once
// Ending a sign-in attempt from outside it: the page's cancel, or the
// application closing while the attempt waits for the browser.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "support/unique_fd.hpp"

namespace corvane::signin {

inline constexpr std::string_view kCancelled = "Sign-in cancelled";

// A one-way flag that a waiting thread can also watch with poll(): its
// descriptor becomes readable once cancel() has been called, and stays so.
class CancelSignal {
 public:
  CancelSignal();
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  void cancel() noexcept;
  bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  // -1 when no descriptor could be made; waiters then look at the flag often.
  int fd() const noexcept { return fd_.get(); }

 private:
  std::atomic<bool> cancelled_{false};
  support::UniqueFd fd_;
};

// A sign-in the person started (the page's cancel ends it), or work of the
// kept sign-in done in the background (a refresh, a sign-out), which only
// the application's closing ends.
enum class AttemptKind { SignIn, Background };

// An attempt in progress. While it lives, cancel_active_attempts() reaches its
// signal. Made by whoever starts the attempt, before the attempt can wait, so
// that a cancel that follows the start is never missed.
class ActiveAttempt {
 public:
  explicit ActiveAttempt(AttemptKind kind = AttemptKind::SignIn);
  ~ActiveAttempt();
  ActiveAttempt(const ActiveAttempt&) = delete;
  ActiveAttempt& operator=(const ActiveAttempt&) = delete;

  const std::shared_ptr<CancelSignal>& signal() const { return signal_; }
  AttemptKind kind() const { return kind_; }

 private:
  std::shared_ptr<CancelSignal> signal_;
  AttemptKind kind_;
};

// Which attempts a cancel reaches: the sign-ins (the page's cancel), or
// everything in progress (the application closing).
enum class CancelReach { SignIns, All };

// Cancels the attempts in progress that `reach` names; gives how many there were.
std::size_t cancel_active_attempts(CancelReach reach = CancelReach::SignIns);

}  // namespace corvane::signin

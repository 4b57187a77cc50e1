/*
 * Keeps a process-wide list of running attempts so that other code can cancel them. An
 * ActiveAttempt lists its signal for as long as it lives; cancel_active_attempts walks the list
 * under the same mutex and fires the signals within its reach. Firing sets an atomic flag, then
 * makes an eventfd readable.
 */
#include "signin/cancel.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace corvane::signin {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::pair<std::shared_ptr<CancelSignal>, AttemptKind>> signals;
};

Registry& registry() {
  // Never destroyed: an attempt may still unregister while the process exits.
  static auto* r = new Registry;
  return *r;
}

}  // namespace

CancelSignal::CancelSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CancelSignal::cancel() noexcept {
  // The exchange lets only the first call through, so the eventfd is written at most once.
  if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
  if (fd_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
  }
}

ActiveAttempt::ActiveAttempt(AttemptKind kind) : signal_(std::make_shared<CancelSignal>()), kind_(kind) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  r.signals.emplace_back(signal_, kind_);
}

ActiveAttempt::~ActiveAttempt() {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  std::erase_if(r.signals, [this](const auto& entry) { return entry.first == signal_; });
}

std::size_t cancel_active_attempts(CancelReach reach) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  std::size_t reached = 0;
  for (const auto& [signal, kind] : r.signals) {
    if (reach == CancelReach::SignIns && kind != AttemptKind::SignIn) continue;
    signal->cancel();
    // Counts a signal cancelled earlier too, as long as its attempt is still listed.
    ++reached;
  }
  return reached;
}

}  // namespace corvane::signin

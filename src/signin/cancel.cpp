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
  std::vector<std::shared_ptr<CancelSignal>> signals;
};

Registry& registry() {
  // Never destroyed: an attempt may still unregister while the process exits.
  static auto* r = new Registry;
  return *r;
}

}  // namespace

CancelSignal::CancelSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CancelSignal::cancel() noexcept {
  if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
  if (fd_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
  }
}

ActiveAttempt::ActiveAttempt() : signal_(std::make_shared<CancelSignal>()) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  r.signals.push_back(signal_);
}

ActiveAttempt::~ActiveAttempt() {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  std::erase(r.signals, signal_);
}

std::size_t cancel_active_attempts() {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  for (const auto& signal : r.signals) signal->cancel();
  return r.signals.size();
}

}  // namespace corvane::signin

/*
 * Hands out numbered turns and lets them through strictly by number, with the lane's mutex
 * guarding its counters.
 */
#include "storage/in_order.hpp"

namespace corvane::storage {

std::shared_ptr<InOrder::Turn> InOrder::take() {
  std::lock_guard lock(mutex_);
  return std::make_shared<Turn>(*this, taken_++);
}

void InOrder::Turn::wait() {
  std::unique_lock lock(lane_.mutex_);
  lane_.changed_.wait(lock, [&] { return lane_.serving_ == number_; });
}

void InOrder::Turn::done() {
  if (done_) return;
  done_ = true;
  std::lock_guard lock(lane_.mutex_);
  // If turn 2 is done while 1 is being served, it stays here; once 1 is done, serving_ goes
  // straight to 3.
  lane_.finished_early_.insert(number_);
  while (lane_.finished_early_.erase(lane_.serving_) > 0) ++lane_.serving_;
  lane_.changed_.notify_all();
}

}  // namespace corvane::storage

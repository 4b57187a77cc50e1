/*
 * Merges bursts of submitted texts into fewer writes. Each submission replaces the newest text and
 * yields a job; jobs settle in turn, and one writes the newest text, leaves it to a later job, or
 * repeats the outcome of a write that covered it.
 */
#include "storage/coalescing_writer.hpp"

#include <algorithm>
#include <utility>

namespace corvane::storage {

CoalescingWriter::CoalescingWriter(Write write, std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
    : write_(std::move(write)), quiet_(quiet), longest_(longest) {}

CoalescingWriter::Job CoalescingWriter::submit(std::string text) {
  std::uint64_t number;
  {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (submitted_ == taken_) first_unwritten_ = now;
    newest_ = std::move(text);
    newest_at_ = now;
    number = ++submitted_;
    arrived_.notify_all();
  }
  auto turn = lane_.take();
  return [this, number, turn]() {
    turn->wait();
    auto outcome = settle(number);
    turn->done();
    return outcome;
  };
}

void CoalescingWriter::write_pending_now() {
  std::lock_guard lock(mutex_);
  // Stays set, so later jobs skip the wait too.
  now_ = true;
  arrived_.notify_all();
}

std::expected<void, std::string> CoalescingWriter::settle(std::uint64_t number) {
  std::unique_lock lock(mutex_);
  // An earlier turn's write already held this text.
  if (written_ >= number) return last_outcome_;
  for (;;) {
    if (now_) break;
    const auto now = Clock::now();
    const auto latest = first_unwritten_ + longest_;
    if (submitted_ > number && now < latest) return {};  // replaced: the newer text's turn writes
    // With quiet 300 ms and longest 1000 ms, texts at 0, 200, 400, 600 and 800 ms move this to
    // 300, 500, 700, 900, then 1000.
    const auto due = std::min(newest_at_ + quiet_, latest);
    if (now >= due) break;
    arrived_.wait_until(lock, due);
  }
  const std::string text = newest_;
  const std::uint64_t holds = submitted_;
  // Set before unlocking, so a text submitted during the write starts its own longest wait.
  taken_ = holds;
  lock.unlock();
  auto outcome = write_(text);
  lock.lock();
  written_ = holds;
  last_outcome_ = outcome;
  return outcome;
}

}  // namespace corvane::storage

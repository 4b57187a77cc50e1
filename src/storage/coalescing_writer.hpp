#pragma once
// The one writer of a file that is replaced whole on every change (the
// routines). A burst of changes (a person typing a duration) makes one write:
// each text waits until no newer one came for `quiet`, and no text waits
// longer than `longest` after the first unwritten one; a text that a newer one
// replaced while it waited is not written at all. Writes happen off the thread
// the texts arrive on, one at a time, in arrival order.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "storage/in_order.hpp"

namespace corvane::storage {

class CoalescingWriter {
 public:
  using Write = std::function<std::expected<void, std::string>(const std::string& text)>;
  using Job = std::function<std::expected<void, std::string>()>;

  CoalescingWriter(Write write, std::chrono::milliseconds quiet, std::chrono::milliseconds longest);

  // On the thread the texts arrive on, in their order: keeps `text` as the
  // newest and answers the job, for a worker, that waits until it is written
  // (the write's outcome) or replaced by a newer text (success: the newer
  // text's own job reports how its write went).
  Job submit(std::string text);

  // The lane its writes take turns on, for other work on the same file
  // (setting it aside) to come after every write asked for before.
  InOrder& lane() { return lane_; }

  // From now on nothing waits: what waits is written at once (closing).
  void write_pending_now();

 private:
  using Clock = std::chrono::steady_clock;
  std::expected<void, std::string> settle(std::uint64_t number);

  Write write_;
  const std::chrono::milliseconds quiet_, longest_;
  InOrder lane_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string newest_;
  std::uint64_t submitted_ = 0;  // number of the newest text
  std::uint64_t taken_ = 0;      // newest text a write has taken
  std::uint64_t written_ = 0;    // newest text a finished write held
  std::expected<void, std::string> last_outcome_;
  Clock::time_point first_unwritten_, newest_at_;
  bool now_ = false;
};

}  // namespace corvane::storage

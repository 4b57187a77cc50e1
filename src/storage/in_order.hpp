#pragma once
// One file, one writer at a time, in the order the calls arrived. A call takes
// its turn on the thread the calls arrive on (the main thread, in arrival
// order), and the work for it, run later on a worker, waits for every earlier
// turn to be done first. Threads that start in another order change nothing.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace corvane::storage {

class InOrder {
 public:
  class Turn {
   public:
    Turn(InOrder& lane, std::uint64_t number) : lane_(lane), number_(number) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    // A turn given up without being used (its work never ran) lets the next one go.
    ~Turn() { done(); }

    // Blocks until every earlier turn is done.
    void wait();
    // Lets the next turn go; once is enough.
    void done();

   private:
    InOrder& lane_;
    std::uint64_t number_;
    bool done_ = false;
  };

  // The next turn, after all those taken before it.
  std::shared_ptr<Turn> take();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t taken_ = 0;
  std::uint64_t serving_ = 0;
  // Turns done before their time came (given up unused): skipped when it comes.
  std::set<std::uint64_t> finished_early_;
};

}  // namespace corvane::storage

#pragma once
// Work that a worker thread hands to the GTK main thread, and the answer it waits for.
//
// The hop is an idle source on the main context, never g_main_context_invoke: that
// runs the function at once on the calling thread whenever no thread holds the
// main context, as happens once the main loop has ended, and GTK must only ever
// be touched from the main thread. Once the main loop has ended (end_main_thread_work),
// work that has not run yet never runs, and every waiting worker is woken with no
// answer, so that a worker never waits for a loop that is gone.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane::shell {

namespace main_thread_detail {
std::mutex& mutex();
std::condition_variable& changed();
bool ended_locked();  // with mutex() held
}  // namespace main_thread_detail

// Queues `work` for the main thread. It runs there, or not at all when the loop
// has ended first; answers false when the loop had already ended.
bool post_to_main_thread(std::function<void()> work);

// Called on the main thread once its loop has ended (the window closed): work still
// queued is dropped and workers waiting for an answer are woken without one.
void end_main_thread_work();

// A value the main thread gives to a worker that waits for it.
template <typename T>
class MainThreadAnswer {
 public:
  // Main thread. The first value counts.
  void give(T value) {
    {
      std::lock_guard lock(main_thread_detail::mutex());
      if (!value_) value_.emplace(std::move(value));
    }
    main_thread_detail::changed().notify_all();
  }

  // Worker. The value, or nothing when the main loop ended before it was given.
  std::optional<T> wait() {
    std::unique_lock lock(main_thread_detail::mutex());
    main_thread_detail::changed().wait(lock,
                                       [this] { return value_.has_value() || main_thread_detail::ended_locked(); });
    return std::move(value_);
  }

 private:
  std::optional<T> value_;
};

// Runs `work` on the main thread and waits for its result; nothing when the main
// loop ended before it ran. Called from a worker thread.
template <typename T>
std::optional<T> run_on_main_thread(std::function<T()> work) {
  auto answer = std::make_shared<MainThreadAnswer<T>>();
  if (!post_to_main_thread([answer, work = std::move(work)]() { answer->give(work()); })) return std::nullopt;
  return answer->wait();
}

}  // namespace corvane::shell

// The hop from a worker to the main thread: work runs on the main thread while its
// loop runs; once the loop has ended, queued work never runs (on no thread) and a
// waiting worker is woken without an answer. Each case runs in a child process:
// the end of the main loop is once per process. A child leaves with _Exit, so
// no exit-time clean-up of the parent's (such as the test CA's folder) runs in it.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "shell/main_thread.hpp"

namespace corvane::shell {
namespace {

// Serves the default main context until `done` holds (at most ~10 s).
template <typename Done>
void serve_until(Done done) {
  for (int i = 0; i < 10000 && !done(); ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void work_runs_on_the_main_thread() {
  const auto main_id = std::this_thread::get_id();
  std::atomic<bool> finished = false;
  std::optional<int> answer;
  std::thread::id ran_on;
  std::thread worker([&] {
    answer = run_on_main_thread<int>([&] {
      ran_on = std::this_thread::get_id();
      return 42;
    });
    finished = true;
  });
  serve_until([&] { return finished.load(); });
  worker.join();
  std::_Exit(answer == 42 && ran_on == main_id ? 0 : 1);
}

void a_loop_that_ended_drops_the_work_and_wakes_the_worker() {
  std::atomic<bool> ran = false;
  std::atomic<bool> finished = false;
  std::optional<int> answer = 7;
  std::thread worker([&] {
    answer = run_on_main_thread<int>([&] {
      ran = true;
      return 1;
    });
    finished = true;
  });
  // The worker has queued its work; the loop ends without having served it.
  for (int i = 0; i < 10000 && !g_main_context_pending(nullptr); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!g_main_context_pending(nullptr)) std::_Exit(2);
  end_main_thread_work();
  worker.join();
  // Serving the context afterwards (as the shut-down does) still runs nothing.
  int rounds = 0;
  serve_until([&] { return ++rounds > 20; });
  const bool later_refused = !post_to_main_thread([&] { ran = true; });
  const bool later_empty = !run_on_main_thread<int>([] { return 2; }).has_value();
  std::_Exit(finished && !answer.has_value() && !ran && later_refused && later_empty ? 0 : 1);
}

void an_answer_given_later_reaches_the_worker() {
  auto answer = std::make_shared<MainThreadAnswer<int>>();
  std::optional<int> seen;
  std::thread worker([&] { seen = answer->wait(); });
  ASSERT_TRUE(post_to_main_thread([answer] { answer->give(5); }));
  serve_until([&] { return seen.has_value(); });
  worker.join();
  std::_Exit(seen == 5 ? 0 : 1);
}

TEST(MainThreadHop, RunsWorkOnTheMainThread) {
  EXPECT_EXIT(work_runs_on_the_main_thread(), testing::ExitedWithCode(0), "");
}

TEST(MainThreadHop, AfterTheLoopEndsQueuedWorkNeverRunsAndTheWorkerIsWoken) {
  EXPECT_EXIT(a_loop_that_ended_drops_the_work_and_wakes_the_worker(), testing::ExitedWithCode(0), "");
}

TEST(MainThreadHop, CarriesAnAnswerGivenLater) {
  EXPECT_EXIT(an_answer_given_later_reaches_the_worker(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::shell

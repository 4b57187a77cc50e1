/*
 * Carries closures from worker threads to the GTK main loop as idle sources, and holds the one
 * mutex, condition variable and end flag that waiting answers share. Once the flag is set, new
 * work is refused and queued work is freed without running.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

namespace corvane::shell {

namespace main_thread_detail {

namespace {
bool ended = false;  // guarded by mutex()
}  // namespace

std::mutex& mutex() {
  static std::mutex shared;
  return shared;
}

std::condition_variable& changed() {
  static std::condition_variable shared;
  return shared;
}

bool ended_locked() { return ended; }

}  // namespace main_thread_detail

namespace {

gboolean run_work(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  bool ended = false;
  {
    std::lock_guard lock(main_thread_detail::mutex());
    ended = main_thread_detail::ended_locked();
  }
  if (!ended) (*work)();
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool post_to_main_thread(std::function<void()> work) {
  {
    std::lock_guard lock(main_thread_detail::mutex());
    if (main_thread_detail::ended_locked()) return false;
  }
  // The loop may end between the check above and this call; run_work then finds the flag set and
  // drops the work, although true was returned.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_work, new std::function<void()>(std::move(work)), free_work);
  return true;
}

void end_main_thread_work() {
  {
    std::lock_guard lock(main_thread_detail::mutex());
    main_thread_detail::ended = true;
  }
  main_thread_detail::changed().notify_all();
}

}  // namespace corvane::shell

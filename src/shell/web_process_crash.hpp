#pragma once
// When the page's web process ends unexpectedly (it crashed, or the system
// ended it for its memory), WebKit leaves the window blank. The window then
// lets go of what the page held natively (the screen kept awake, the media
// player's "Playing") and loads the page again; the page puts a run it kept
// in its session storage back, paused (see the page's timer/runRecord.js).
//
// The page is loaded as `<start page>#recovered=<ms since the epoch>`, the
// moment the process ended, so the page can say what happened and count a
// running entry up to then. A page that ends again and again is not loaded
// forever: after kMaxReloads reloads within kReloadWindowUs the window shows a
// plain message instead.
#include <cstdint>
#include <deque>
#include <string>

using WebKitWebView = struct _WebKitWebView;

namespace corvane::shell {

inline constexpr std::size_t kMaxReloads = 3;
inline constexpr std::int64_t kReloadWindowUs = 60'000'000;

// Counts the reloads after crashes: whether one more may be done now.
class CrashReloads {
 public:
  // Answers whether a crash at `now_us` (a monotonic clock) gets a reload,
  // and counts it when it does: no more than kMaxReloads within any
  // kReloadWindowUs.
  bool may_reload(std::int64_t now_us);

 private:
  std::deque<std::int64_t> reloads_;  // when the recent reloads were done
};

// The address that loads the page again after a crash at `ended_ms` (ms since
// the epoch).
std::string recovered_page_uri(const std::string& start_page, std::int64_t ended_ms);

// Recovers `view` (showing `start_page`) whenever its web process ends
// unexpectedly, for as long as the view lives. Main thread only.
void recover_from_web_process_crashes(WebKitWebView* view, const char* start_page);

}  // namespace corvane::shell

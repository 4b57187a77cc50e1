// The page's cancel through the command table: `cancel_login_spotify` answers
// null and ends the `login_spotify` attempt in progress with "Sign-in
// cancelled", also one whose worker has not started yet.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "bridge/commands.hpp"
#include "signin/test_loopback.hpp"

namespace corvane::bridge {
namespace {

using namespace std::chrono_literals;

struct Browser {
  std::atomic<int> opened{0};
  AppHandle handle() {
    return AppHandle{
        .window_size = [] { return WindowSize{1, 1}; },
        .open_uri = [this](const std::string&) -> std::expected<void, std::string> {
          ++opened;
          return {};
        },
        .keep_screen_awake = {},
        .save_text_as = {},
        .choose_file_to_open = {},
        .media_state = {},
        .players = {},
        .page_ready = {},
    };
  }
};

Deferred start_login(Browser& browser) {
  auto outcome =
      dispatch(Call{"login_spotify", Json{{"clientId", "0123456789abcdef0123456789abcdef"}}}, browser.handle());
  return std::get<Deferred>(std::move(outcome));
}

Result cancel(Browser& browser) {
  return std::get<Result>(dispatch(Call{"cancel_login_spotify", Json::object()}, browser.handle()));
}

TEST(CancelCommand, AnswersNullAndEndsTheWaitingSignIn) {
  test::PortLock lock;
  Browser browser;

  // With nothing to cancel.
  EXPECT_EQ(cancel(browser), Json(nullptr));
  // Bytes instead of an argument object change nothing.
  EXPECT_EQ(std::get<Result>(dispatch(Call{"cancel_login_spotify", std::nullopt}, browser.handle())), Json(nullptr));

  // An attempt waiting for the redirect on the port.
  Deferred job = start_login(browser);
  auto answer = std::async(std::launch::async, [&] { return job.run(); });
  for (int i = 0; i < 1000 && test::nothing_listens(test::kCallbackPort); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(test::nothing_listens(test::kCallbackPort));
  EXPECT_EQ(cancel(browser), Json(nullptr));
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  const Result ended = answer.get();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), "Sign-in cancelled");
  EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
  EXPECT_EQ(browser.opened, 1);

  // A cancel that arrives before the attempt's worker runs: the attempt
  // ends without opening the browser or binding the port.
  Deferred early = start_login(browser);
  EXPECT_EQ(cancel(browser), Json(nullptr));
  const Result early_end = early.run();
  ASSERT_FALSE(early_end);
  EXPECT_EQ(early_end.error(), "Sign-in cancelled");
  EXPECT_EQ(browser.opened, 1);
}

TEST(CancelCommand, IsKnownByItsExactName) {
  Browser browser;
  for (const std::string name : {"Cancel_login_spotify", "cancel_login_spotify ", "cancel_login"}) {
    const auto outcome = dispatch(Call{name, Json::object()}, browser.handle());
    const auto* result = std::get_if<Result>(&outcome);
    ASSERT_NE(result, nullptr);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), "Command " + name + " not found");
  }
}

}  // namespace
}  // namespace corvane::bridge

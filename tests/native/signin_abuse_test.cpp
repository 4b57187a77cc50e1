// The loopback listener among connections that are not the redirect: idle
// and reset ones, requests for other paths, floods, and a cancel. Real
// sockets on 127.0.0.1:8888, with plain socket clients in the browser's place.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "signin/cancel.hpp"
#include "signin/listener.hpp"
#include "signin/test_loopback.hpp"

namespace corvane::signin {
namespace {

using namespace std::chrono_literals;
using test::kCallbackPort;

const std::string kRedirect = "GET /callback?code=real&state=s HTTP/1.1\r\nHost: 127.0.0.1:8888\r\n\r\n";

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Closes with a reset instead of an orderly end.
void reset(int fd) {
  const linger abort_on_close{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  ::close(fd);
}

class Abuse : public ::testing::Test {
 protected:
  static ListenerOptions options() {
    ListenerOptions o;
    o.accept_wait = 20s;
    o.line_wait = 300ms;
    return o;
  }
  test::PortLock lock_;
};

enum class Stray { Idle, Reset, EndsSending, WaitsForAnswer };

struct StrayCase {
  std::string name;
  Stray kind;
  std::string bytes;
  std::string answer;  // what the stray connection receives in the end
};

// Something else connects first; the real redirect that follows still signs
// in, and the stray connection gets a 404 or is closed unanswered.
TEST_F(Abuse, AStrayConnectionFirstDoesNotSpoilTheRedirect) {
  const std::string not_found(kNotFoundAnswer);
  const std::vector<StrayCase> cases = {
      {"idle connection (a speculative connect)", Stray::Idle, "", ""},
      {"reset without a byte", Stray::Reset, "", ""},
      {"reset in the middle of a line", Stray::Reset, "GET /callback?code=", ""},
      {"closed without a byte", Stray::EndsSending, "", ""},
      {"a line begun and left unfinished", Stray::WaitsForAnswer, "GET /callback?code=", ""},
      {"favicon", Stray::WaitsForAnswer, "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:8888\r\n\r\n", not_found},
      {"root without a query", Stray::WaitsForAnswer, "GET / HTTP/1.1\r\n\r\n", not_found},
      {"query without code or error", Stray::WaitsForAnswer, "GET /callback?state=x&Code=1 HTTP/1.1\r\n", not_found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto listener = Listener::bind(options());
    ASSERT_TRUE(listener) << listener.error();
    auto waiting = std::async(std::launch::async, [&] { return listener->receive(); });

    const int stray = test::connect_patiently(kCallbackPort);
    ASSERT_GE(stray, 0);
    send_all(stray, c.bytes);
    std::string stray_got;
    switch (c.kind) {
      case Stray::Idle:
        std::this_thread::sleep_for(100ms);
        break;
      case Stray::Reset:
        std::this_thread::sleep_for(50ms);
        reset(stray);
        std::this_thread::sleep_for(50ms);
        break;
      case Stray::EndsSending:
        ::shutdown(stray, SHUT_WR);
        stray_got = test::read_to_end(stray);
        break;
      case Stray::WaitsForAnswer:
        stray_got = test::read_to_end(stray);  // the 404, or the close of a stalled line
        break;
    }

    auto browser = std::async(std::launch::async, [] { return test::visit(kRedirect); });
    auto callback = waiting.get();
    ASSERT_TRUE(callback) << callback.error();
    EXPECT_EQ(callback->code, "real");
    EXPECT_EQ(callback->state, "s");
    ASSERT_TRUE(callback->connection.send_success_answer());
    callback->connection.close_after_answer();
    listener->close();
    EXPECT_EQ(browser.get().received, kSuccessAnswer);

    if (c.kind == Stray::Idle) stray_got = test::read_to_end(stray);  // closed when the attempt ended
    if (c.kind != Stray::Reset) {
      EXPECT_EQ(stray_got, c.answer);
      ::close(stray);
    }
    EXPECT_TRUE(test::nothing_listens(kCallbackPort));
  }
}

// Far more idle connections than are watched at once, then the redirect.
TEST_F(Abuse, AFloodOfIdleConnectionsDoesNotSpoilTheRedirect) {
  auto listener = Listener::bind(options());
  ASSERT_TRUE(listener);
  auto waiting = std::async(std::launch::async, [&] { return listener->receive(); });
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = test::connect_patiently(kCallbackPort);
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(200ms);
  auto browser = std::async(std::launch::async, [] { return test::visit(kRedirect); });
  auto callback = waiting.get();
  ASSERT_TRUE(callback) << callback.error();
  EXPECT_EQ(callback->code, "real");
  ASSERT_TRUE(callback->connection.send_success_answer());
  callback->connection.close_after_answer();
  listener->close();
  EXPECT_EQ(browser.get().received, kSuccessAnswer);
  for (const int fd : idle) ::close(fd);
  EXPECT_TRUE(test::nothing_listens(kCallbackPort));
}

// Lines that are malformed still decide the attempt, even after a stray
// connection; the browser's connection is closed unanswered.
TEST_F(Abuse, MalformedLinesEndTheAttemptWithTheirText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GET /callback?code=\xFF\xFE HTTP/1.1\r\n", "stream did not contain valid UTF-8"},
      {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\n", "stream did not contain valid UTF-8"},
      {"GET\r\n", "Invalid request"},
      {"\r\n", "Invalid request"},
      {"GET http://127.0.0.1:8888/callback?code=1 HTTP/1.1\r\n", "invalid port number"},
      {"GET /callback?error=access_denied&state=s HTTP/1.1\r\n", "No code found"},
      {"GET /?code=" + std::string(1 << 20, 'x') + " HTTP/1.1\r\n", std::string(kLineTooLong)},
  };
  for (const auto& [line, text] : cases) {
    SCOPED_TRACE(text);
    auto listener = Listener::bind(options());
    ASSERT_TRUE(listener);
    const int idle = test::connect_patiently(kCallbackPort);
    auto browser = std::async(std::launch::async, [&] { return test::visit(line); });
    auto callback = listener->receive();
    ASSERT_FALSE(callback);
    EXPECT_EQ(callback.error(), text);
    listener->close();
    EXPECT_EQ(browser.get().received, "");
    ::close(idle);
    EXPECT_TRUE(test::nothing_listens(kCallbackPort));
  }
}

// A cancel ends the wait at once wherever it is: waiting for a connection,
// or with a connection that is still sending its line.
TEST_F(Abuse, ACancelEndsTheWaitAndFreesThePort) {
  for (const std::string sent : {"", "GET /callback?co"}) {
    SCOPED_TRACE(sent);
    auto listener = Listener::bind(options());
    ASSERT_TRUE(listener);
    CancelSignal cancel;
    auto waiting = std::async(std::launch::async, [&] { return listener->receive(&cancel); });
    int fd = -1;
    if (!sent.empty()) {
      fd = test::connect_patiently(kCallbackPort);
      send_all(fd, sent);
    }
    std::this_thread::sleep_for(100ms);
    cancel.cancel();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    auto callback = waiting.get();
    ASSERT_FALSE(callback);
    EXPECT_EQ(callback.error(), kCancelled);
    listener->close();
    if (fd >= 0) {
      EXPECT_EQ(test::read_to_end(fd), "");
      ::close(fd);
    }
    EXPECT_TRUE(test::nothing_listens(kCallbackPort));
  }
}

TEST(ActiveAttempts, ACancelReachesTheAttemptsInProgressOnly) {
  EXPECT_EQ(cancel_active_attempts(), 0u);
  auto first = std::make_unique<ActiveAttempt>();
  ActiveAttempt second;
  EXPECT_EQ(cancel_active_attempts(), 2u);
  EXPECT_TRUE(first->signal()->cancelled());
  EXPECT_TRUE(second.signal()->cancelled());
  pollfd p{first->signal()->fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 1);  // the signal wakes a poll()

  // One that starts after the cancel is not touched by it.
  first.reset();
  ActiveAttempt later;
  EXPECT_FALSE(later.signal()->cancelled());
  EXPECT_EQ(cancel_active_attempts(), 2u);
  EXPECT_TRUE(later.signal()->cancelled());
}

}  // namespace
}  // namespace corvane::signin

// The loopback listener on the real 127.0.0.1:8888, with a socket client in
// the browser's place.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "signin/listener.hpp"
#include "signin/test_loopback.hpp"
#include "support/os_error.hpp"

namespace corvane::signin {
namespace {

using test::BrowserVisit;
using test::kCallbackPort;

// Takes Listener through bind, receive, answer and close over real sockets, and gives
// examine_request_line and is_stray_request plain strings. receive() blocks, so the client mostly
// runs under std::async while the test's own thread serves it. The client's result is read after
// the connection and the listener are closed, because the client reads until its connection ends.
// Tests that use the port derive from the fixture, which holds the PortLock; the RequestLine tests
// open no socket and do without it.
class ListenerTest : public ::testing::Test {
 protected:
  test::PortLock lock_;
};

// One request and its outcome. `state` is compared for requests that yield a code and ignored for
// those that expect an error.
struct RequestCase {
  std::string name;
  std::string bytes;
  bool end_sending;  // the browser closes its sending side after the bytes
  std::string code;  // or "error: <text>"
  std::optional<std::string> state;
};

// Each request goes over a real connection; a taken code is answered with
// the success page, any failure leaves the browser with nothing. The port is
// free again after every case.
TEST_F(ListenerTest, ExaminesTheRequestLineOfTheOneConnection) {
  const std::string http = " HTTP/1.1\r\nHost: 127.0.0.1:8888\r\nAccept: */*\r\n\r\n";
  // The rows fix the decoding: AQD+x%2Fy%3D becomes "AQD x/y=", with the plus sign read as a
  // space. Fields may be split by Unicode white space such as U+3000 and U+00A0, not just by ASCII
  // blanks, and the first of several equal names wins.
  const std::vector<RequestCase> cases = {
      {"query decoded", "GET /callback?code=AQD+x%2Fy%3D&state=s%20t%C3%A9" + http, false, "AQD x/y=", "s t\xC3\xA9"},
      {"any path is accepted", "GET /other/path?code=c1&state=s1" + http, false, "c1", "s1"},
      {"first code and first state", "GET /callback?state=a&code=1&code=2&state=b" + http, false, "1", "a"},
      {"no state", "GET /callback?code=only" + http, false, "only", std::nullopt},
      {"empty code", "GET /callback?code=&state=s" + http, false, "", "s"},
      {"fragment is not query", "GET /callback?code=1#state=2" + http, false, "1", std::nullopt},
      {"the line ends the stream", "GET /callback?code=k&state=z", true, "k", "z"},
      {"bad bytes after the line are never read", "GET /?code=1 HTTP/1.1\r\n\xFF\xFE\r\n\r\n", false, "1",
       std::nullopt},
      {"tabs and other white space split fields", "\t GET\xE3\x80\x80/?code=w\xC2\xA0HTTP/1.1\r\n", false, "w",
       std::nullopt},
      {"the user refused", "GET /callback?error=access_denied&state=s" + http, false, "error: No code found",
       std::nullopt},
      {"one word", "GET\r\n", false, "error: Invalid request", std::nullopt},
      {"blank line", " \t\r\n", false, "error: Invalid request", std::nullopt},
      {"absolute form", "GET http://127.0.0.1:8888/callback?code=1" + http, false, "error: invalid port number",
       std::nullopt},
      {"not UTF-8", "GET /callback?code=\xC3\x28" + http, false, "error: stream did not contain valid UTF-8",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bound before the client starts, so its connection cannot be refused even if receive() has
    // not been called yet.
    auto listener = Listener::bind();
    ASSERT_TRUE(listener) << listener.error();
    // Holds `c` and the rest by reference, which is fine because the future is read before the
    // iteration ends.
    auto browser = std::async(std::launch::async, [&] { return test::visit(c.bytes, c.end_sending); });
    auto callback = listener->receive();
    if (c.code.starts_with("error: ")) {
      ASSERT_FALSE(callback);
      EXPECT_EQ("error: " + callback.error(), c.code);
    } else {
      ASSERT_TRUE(callback) << callback.error();
      EXPECT_EQ(callback->code, c.code);
      EXPECT_EQ(callback->state, c.state);
      // The answer goes out first and the connection is closed after it; the client needs that
      // close to finish reading.
      ASSERT_TRUE(callback->connection.send_success_answer());
      callback->connection.close_after_answer();
    }
    // Needed before the port check at the end of the loop, since an open listener would still hold
    // the port.
    listener->close();
    const BrowserVisit visit = browser.get();
    EXPECT_TRUE(visit.connected);
    EXPECT_EQ(visit.received, c.code.starts_with("error: ") ? "" : std::string(kSuccessAnswer));
    EXPECT_TRUE(test::nothing_listens(kCallbackPort));
  }
}

// 17 bytes of status line, 20 of Content-Length, 2 of blank line and 44 of body. The body length
// is written into the header, so changing the text means changing both.
TEST_F(ListenerTest, TheSuccessAnswerIsExactly83Bytes) {
  EXPECT_EQ(kSuccessAnswer.size(), 83u);
  EXPECT_EQ(kSuccessAnswer,
            "HTTP/1.1 200 OK\r\nContent-Length: 44\r\n\r\nLogin successful! You can close this window.");
}

TEST_F(ListenerTest, RequestLineIsCappedAt8192Bytes) {
  // The fixed parts are 11 bytes in front of the padding and 11 behind it, line ending included,
  // hence 22. For 8192 the code is 8170 characters long.
  const auto target_of = [](std::size_t line_size) {
    // "GET /?code=" + padding + " HTTP/1.1\r\n" makes a line of line_size bytes.
    return "GET /?code=" + std::string(line_size - 22, 'x') + " HTTP/1.1\r\n";
  };
  ASSERT_EQ(target_of(8192).size(), 8192u);
  // The largest line that is accepted, the smallest that is refused, and two far above the limit,
  // where much of the line is still unread when the refusal comes.
  for (const std::size_t size : {std::size_t{8192}, std::size_t{8193}, std::size_t{70000}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    auto listener = Listener::bind();
    ASSERT_TRUE(listener);
    const std::string line = target_of(size);
    auto browser = std::async(std::launch::async, [&] { return test::visit(line); });
    auto callback = listener->receive();
    if (size == 8192) {
      ASSERT_TRUE(callback) << callback.error();
      EXPECT_EQ(callback->code.size(), 8192u - 22);
    } else {
      ASSERT_FALSE(callback);
      EXPECT_EQ(callback.error(), kLineTooLong);
    }
    // Closed without an answer even when the line was accepted, so the client gets nothing at
    // every size.
    if (callback) callback->connection.close();
    listener->close();
    EXPECT_EQ(browser.get().received, "");
  }
}

TEST_F(ListenerTest, WaitsAreBounded) {
  ListenerOptions quick;
  // Longer than the line wait on purpose. A silent connection is given up after 200 ms, and the
  // rest of the 600 ms goes on waiting for another, so the error is the accept timeout in both
  // parts of the test.
  quick.accept_wait = std::chrono::milliseconds(600);
  quick.line_wait = std::chrono::milliseconds(200);

  // Nobody comes.
  auto listener = Listener::bind(quick);
  ASSERT_TRUE(listener);
  auto nobody = listener->receive();
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error(), kAcceptTimedOut);
  listener->close();
  EXPECT_TRUE(test::nothing_listens(kCallbackPort));

  // A browser connects, sends nothing or part of a line, and then nothing
  // more: that connection is closed unanswered, and the wait for the
  // redirect still runs to its end.
  for (const std::string sent : {"", "GET /callback?code=1"}) {
    SCOPED_TRACE(sent);
    listener = Listener::bind(quick);
    ASSERT_TRUE(listener);
    // No second thread is needed: the kernel completes the connection for a listening socket
    // before anyone accepts it, and the few bytes sent fit in its buffer.
    const int fd = test::connect_patiently(kCallbackPort);
    ASSERT_GE(fd, 0);
    ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
    // Receives the partial line too. It holds a code, yet without a line ending or the end of the
    // stream it does not count as a request.
    auto silent = listener->receive();
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error(), kAcceptTimedOut);
    listener->close();
    EXPECT_EQ(test::read_to_end(fd), "");  // closed, unanswered
    ::close(fd);
    EXPECT_TRUE(test::nothing_listens(kCallbackPort));
  }
}

TEST_F(ListenerTest, OnlyOneListenerHoldsThePort) {
  const std::string in_use = os_error_text(EADDRINUSE);

  auto first = Listener::bind();
  ASSERT_TRUE(first);
  // The second bind fails with the system's own text and leaves the first listener working, which
  // the redirect below confirms.
  auto second = Listener::bind();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), in_use);

  // The first one still gets the redirect.
  auto browser = std::async(std::launch::async, [] { return test::visit("GET /callback?code=still HTTP/1.1\r\n"); });
  auto callback = first->receive();
  ASSERT_TRUE(callback);
  EXPECT_EQ(callback->code, "still");
  callback->connection.close();
  first->close();
  // Waits for the client to be done, so its connection does not overlap with the next part.
  browser.get();

  // Another program listening on the port. Like most servers it sets
  // SO_REUSEADDR, which it needs here to bind past the TIME_WAIT entries the
  // answered connection above left behind.
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0) << last_os_error_text();
  const int on = 1;
  ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kCallbackPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << last_os_error_text();
  // Listening is what matters here. On Linux, sockets that all set SO_REUSEADDR may share a port
  // while none of them listens, so a socket that was just bound would not prove the refusal.
  ASSERT_EQ(::listen(other, 1), 0);
  auto blocked = Listener::bind();
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), in_use);
  ::close(other);
}

TEST_F(ListenerTest, PortIsFreeRightAfterAnAnsweredAttempt) {
  // This side closes the browser's connection first, which leaves TIME_WAIT
  // entries on 127.0.0.1:8888; the next attempt must bind all the same.
  for (int round = 0; round < 3; ++round) {
    // The later rounds are the real check, as each binds straight after the round before it closed
    // an answered connection.
    auto listener = Listener::bind();
    ASSERT_TRUE(listener) << "round " << round << ": " << listener.error();
    auto browser = std::async(std::launch::async, [] { return test::visit("GET /callback?code=r HTTP/1.1\r\n\r\n"); });
    auto callback = listener->receive();
    ASSERT_TRUE(callback);
    ASSERT_TRUE(callback->connection.send_success_answer());
    callback->connection.close_after_answer();
    listener->close();
    EXPECT_EQ(browser.get().received, kSuccessAnswer);
  }
}

TEST(RequestLine, IsExaminedWithoutTheSocket) {
  // A percent-encoded bad byte turns into U+FFFD, but raw bytes that are not UTF-8 refuse the
  // line: a surrogate (ED A0 80), a value above U+10FFFF (F4 90 80 80) and an overlong form (C0
  // AF). An incomplete escape such as %2 stays as it is, a semicolon does not separate pairs, and
  // an empty first state wins over a later "x".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GET /cb?code=%FF HTTP/1.1\n", "code=\xEF\xBF\xBD"},
      {"GET /cb?code=a%2 HTTP/1.1\n", "code=a%2"},
      {"GET ?code=x", "code=x"},
      {"GET /a?x=1&code=2;3&state=&state=x", "code=2;3 state="},
      {"GET @evil.example/?code=c", "code=c"},
      {"GET\x0B/?code=v", "code=v"},
      {"GET\xE2\x80\xA8/?code=ls", "code=ls"},
      {"GET 0?code=1", "error: invalid port number"},
      {"GET @/?code=1", "error: empty host"},
      {"GET \xED\xA0\x80", "error: stream did not contain valid UTF-8"},
      {"GET /?code=\xF4\x90\x80\x80", "error: stream did not contain valid UTF-8"},
      {"\xC0\xAF", "error: stream did not contain valid UTF-8"},
      {"", "error: Invalid request"},
  };
  for (const auto& [line, expected] : cases) {
    const auto values = examine_request_line(line);
    std::string got;
    if (!values) {
      got = "error: " + values.error();
    } else {
      const CallbackValues& found = *values;
      // The state is added when present, even if empty, so "state=" and no state at all stay
      // distinct.
      got = "code=" + found.code + (found.state ? " state=" + *found.state : "");
    }
    EXPECT_EQ(got, expected) << line;
  }
}

// Only well-formed requests with neither a `code` nor an `error` pair are
// someone else's: everything else decides the attempt.
TEST(RequestLine, StrayRequestsAreTold) {
  // Names must match whole and in the same case, so Code and errors are strays, while a bare
  // "error" without a value counts as one. Lines that cannot be examined are not strays either:
  // they end the attempt with their error instead of being passed over.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"GET /favicon.ico HTTP/1.1\r\n", true},
      {"GET / HTTP/1.1\r\n", true},
      {"GET /callback?Code=1&state=s HTTP/1.1\r\n", true},
      {"GET /callback?errors=1 HTTP/1.1\r\n", true},
      {"GET /callback?code=1 HTTP/1.1\r\n", false},
      {"GET /callback?error=access_denied HTTP/1.1\r\n", false},
      {"GET /callback?error HTTP/1.1\r\n", false},
      {"GET\r\n", false},
      {"", false},
      {"GET http://x/ HTTP/1.1\r\n", false},
      {"GET /\xFF HTTP/1.1\r\n", false},
  };
  for (const auto& [line, stray] : cases) EXPECT_EQ(is_stray_request(line), stray) << line;
}

}  // namespace
}  // namespace corvane::signin

#pragma once
// The one-shot HTTP listener on 127.0.0.1 that receives the browser's redirect
// after the user has approved the sign-in. It accepts one connection, reads
// the request line, takes `code` and `state` from the target's query, and,
// once the code has been exchanged, answers the browser with a short page.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/unique_fd.hpp"

namespace corvane::signin {

using support::UniqueFd;

using namespace std::chrono_literals;

struct ListenerOptions {
  std::uint16_t port = 8888;
  // The whole wait for the browser's redirect. Without a bound an abandoned
  // sign-in would hold the port until the application exits, and every later
  // attempt would fail to bind.
  std::chrono::milliseconds accept_wait = 5min;
  // A connection that has begun its request line and then sends nothing more
  // for this long is dropped; the listener goes on waiting for others.
  std::chrono::milliseconds line_wait = 10s;
  // The request line, line feed included, is read into one buffer of this size.
  std::size_t max_line = 8192;
  // Connections watched at once. Beyond this, the one quiet for longest is
  // dropped to make room for a new one.
  std::size_t max_connections = 32;
};

inline constexpr std::string_view kSuccessAnswer =
    "HTTP/1.1 200 OK\r\nContent-Length: 44\r\n\r\nLogin successful! You can close this window.";

inline constexpr std::string_view kAcceptTimedOut = "Timed out waiting for the browser's redirect";
inline constexpr std::string_view kLineTooLong = "Request line longer than 8192 bytes";
// What a request that is not the redirect (a favicon, say) gets.
inline constexpr std::string_view kNotFoundAnswer =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

class CancelSignal;

// The browser's connection. Dropping it closes it without an answer.
class Connection {
 public:
  explicit Connection(UniqueFd fd) : fd_(std::move(fd)) {}
  // Writes all 83 bytes of the success answer.
  [[nodiscard]] std::expected<void, std::string> send_success_answer();
  // Closes after an answer was written: input still queued is drained first,
  // so that the close does not reset the connection under the answer.
  void close_after_answer();
  void close() { fd_.reset(); }

 private:
  UniqueFd fd_;
};

struct Callback {
  Connection connection;
  std::string code;
  std::optional<std::string> state;
};

class Listener {
 public:
  // Binds 127.0.0.1:<port> and listens (backlog 128). Fails with the
  // system's address-in-use text while any other socket listens there.
  // Error: the operating system's text.
  [[nodiscard]] static std::expected<Listener, std::string> bind(const ListenerOptions& options = {});

  // Waits for the browser's redirect. Every accepted connection is watched
  // at once, and the first whose request line carries a `code` or an `error`
  // pair, or is malformed, decides the outcome. Connections that stay silent,
  // close or reset without a line, or ask for something else (a favicon, a
  // speculative connection of the browser, another local program) are closed
  // (the last with a 404) and the wait goes on. A cancel ends the wait with
  // kCancelled.
  [[nodiscard]] std::expected<Callback, std::string> receive(const CancelSignal* cancel = nullptr);

  void close() { fd_.reset(); }

 private:
  Listener(UniqueFd fd, const ListenerOptions& options) : fd_(std::move(fd)), options_(options) {}
  UniqueFd fd_;
  ListenerOptions options_;
};

// The examination of a request line, apart from the socket: split at white
// space, parse "http://localhost:8888" + target, take the first `code` and
// the first `state` of the query.
struct CallbackValues {
  std::string code;
  std::optional<std::string> state;
};
std::expected<CallbackValues, std::string> examine_request_line(std::string_view line);

// Whether a complete request line is someone else's request rather than the
// redirect: well-formed, with neither a `code` nor an `error` pair.
bool is_stray_request(std::string_view line);

}  // namespace corvane::signin

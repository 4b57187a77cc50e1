#include "signin/listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "signin/cancel.hpp"
#include "support/os_error.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace corvane::signin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kParseBase = "http://localhost:8888";

// Milliseconds left until the deadline, for poll(); never negative.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The first `wanted` white-space separated fields of a valid UTF-8 line, as
// byte ranges.
std::vector<std::string_view> first_fields(std::string_view line, std::size_t wanted) {
  std::vector<std::string_view> fields;
  std::optional<std::size_t> start;
  for (std::size_t i = 0; i < line.size();) {
    const Utf8Step step = decode_utf8_at(line, i);
    if (is_white_space(step.code_point)) {
      if (start) {
        fields.push_back(line.substr(*start, i - *start));
        if (fields.size() == wanted) return fields;
        start.reset();
      }
    } else if (!start) {
      start = i;
    }
    i += step.length;
  }
  if (start) fields.push_back(line.substr(*start));
  return fields;
}

// What one complete request line asks for.
struct Inspection {
  std::expected<CallbackValues, std::string> outcome;
  // Well-formed, but with neither a `code` nor an `error` pair: not the
  // redirect (a favicon, or another program's request).
  bool stray = false;
};

Inspection inspect(std::string_view line) {
  if (!is_valid_utf8(line)) return {std::unexpected(std::string("stream did not contain valid UTF-8"))};
  const auto fields = first_fields(line, 2);
  if (fields.size() < 2) return {std::unexpected(std::string("Invalid request"))};

  // The method, the protocol version and the path are not examined: only
  // the query matters.
  auto url = parse_url(std::string(kParseBase) + std::string(fields[1]));
  if (!url) return {std::unexpected(url.error())};

  CallbackValues values;
  bool have_code = false;
  bool have_error = false;
  for (auto& [name, value] : form_parse(url->query.value_or(""))) {
    if (name == "code" && !have_code) {
      values.code = std::move(value);
      have_code = true;
    } else if (name == "state" && !values.state) {
      values.state = std::move(value);
    } else if (name == "error") {
      have_error = true;
    }
  }
  if (!have_code) return {std::unexpected(std::string("No code found")), !have_error};
  return {std::move(values)};
}

// Closes a connection after an answer: input still queued is drained first,
// so that the close does not reset the connection under the answer.
void drain_and_close(UniqueFd& fd) {
  if (!fd) return;
  char sink[4096];
  for (int i = 0; i < 16; ++i) {
    if (::recv(fd.get(), sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
  }
  fd.reset();
}

// A connection accepted while waiting for the redirect, and what it has sent
// of its request line so far.
struct Pending {
  UniqueFd fd;
  std::string line;
  Clock::time_point last_activity;
};

enum class Progress { Waiting, Gone, LineComplete, TooLong };

// Reads what has arrived on a connection: up to and including the first line
// feed, or to the end of the stream. Nothing after the line is examined.
Progress read_more(Pending& p, std::size_t max_line, std::vector<char>& chunk) {
  const ssize_t n = ::recv(p.fd.get(), chunk.data(), max_line - p.line.size(), 0);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return Progress::Waiting;
    return Progress::Gone;  // reset or failed before a whole line: not the redirect
  }
  if (n == 0) return p.line.empty() ? Progress::Gone : Progress::LineComplete;
  p.last_activity = Clock::now();
  const std::string_view got(chunk.data(), static_cast<std::size_t>(n));
  if (const auto lf = got.find('\n'); lf != std::string_view::npos) {
    p.line.append(got.substr(0, lf + 1));
    return Progress::LineComplete;
  }
  p.line.append(got);
  return p.line.size() >= max_line ? Progress::TooLong : Progress::Waiting;
}

bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

std::expected<CallbackValues, std::string> examine_request_line(std::string_view line) { return inspect(line).outcome; }

bool is_stray_request(std::string_view line) { return inspect(line).stray; }

std::expected<Listener, std::string> Listener::bind(const ListenerOptions& options) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(last_os_error_text());
  // A second bind of the port must fail while one listener holds it, so that
  // two sign-ins cannot both wait for the same redirect; and the port must be
  // free again as soon as an attempt has ended. On Linux SO_REUSEADDR gives
  // exactly that: it never lets two sockets listen on one address (that would
  // be SO_REUSEPORT, which is not set), it only lets a new listener bind past
  // the TIME_WAIT entries that this side's closing of the browser's
  // connection leaves behind for a minute. Without it every sign-in in the
  // minute after an answered one fails with "Address already in use".
  const int on = 1;
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return std::unexpected(last_os_error_text());
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::unexpected(last_os_error_text());
  }
  if (::listen(fd.get(), 128) != 0) return std::unexpected(last_os_error_text());
  return Listener(std::move(fd), options);
}

std::expected<Callback, std::string> Listener::receive(const CancelSignal* cancel) {
  const auto deadline = Clock::now() + options_.accept_wait;
  std::vector<Pending> pending;
  std::vector<char> chunk(options_.max_line);
  std::vector<pollfd> fds;
  while (true) {
    if (cancel != nullptr && cancel->cancelled()) return std::unexpected(std::string(kCancelled));
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(std::string(kAcceptTimedOut));

    // A line begun and then left unfinished holds a slot for nothing.
    std::erase_if(pending,
                  [&](const Pending& p) { return !p.line.empty() && now - p.last_activity >= options_.line_wait; });
    auto wake = deadline;
    for (const auto& p : pending) {
      if (!p.line.empty()) wake = std::min(wake, p.last_activity + options_.line_wait);
    }
    if (cancel != nullptr && cancel->fd() < 0) wake = std::min(wake, now + 100ms);

    fds.clear();
    fds.push_back({fd_.get(), POLLIN, 0});
    fds.push_back({cancel != nullptr ? cancel->fd() : -1, POLLIN, 0});
    for (const auto& p : pending) fds.push_back({p.fd.get(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), remaining_ms(wake));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error_text());
    }
    if (ready == 0) continue;
    if (fds[1].revents != 0) return std::unexpected(std::string(kCancelled));

    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (fds[i + 2].revents == 0) continue;
      Pending& p = pending[i];
      switch (read_more(p, options_.max_line, chunk)) {
        case Progress::Waiting:
          break;
        case Progress::Gone:
          p.fd.reset();
          break;
        case Progress::TooLong:
          return std::unexpected(std::string(kLineTooLong));
        case Progress::LineComplete: {
          Inspection seen = inspect(p.line);
          if (seen.stray) {
            ::send(p.fd.get(), kNotFoundAnswer.data(), kNotFoundAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            drain_and_close(p.fd);
            break;
          }
          // The redirect, or a malformed request: either decides the attempt.
          // The other connections are closed unanswered when `pending` goes.
          if (!seen.outcome) return std::unexpected(std::move(seen.outcome.error()));
          if (!make_blocking(p.fd.get())) return std::unexpected(last_os_error_text());
          return Callback{Connection(std::move(p.fd)), std::move(seen.outcome->code), std::move(seen.outcome->state)};
        }
      }
    }
    std::erase_if(pending, [](const Pending& p) { return !p.fd; });

    const short listener_events = fds[0].revents;
    if (listener_events == 0) continue;
    if (!(listener_events & POLLIN)) {
      int error = 0;
      socklen_t size = sizeof error;
      if ((listener_events & POLLERR) && ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error) {
        return std::unexpected(os_error_text(error));
      }
      return std::unexpected(std::string("Server stopped unexpectedly"));
    }
    while (true) {
      UniqueFd connection(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return std::unexpected(last_os_error_text());
      }
      if (pending.size() >= options_.max_connections) {
        const auto quietest = std::min_element(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
          return a.last_activity < b.last_activity;
        });
        pending.erase(quietest);
      }
      pending.push_back(Pending{std::move(connection), {}, Clock::now()});
    }
  }
}

std::expected<void, std::string> Connection::send_success_answer() {
  std::string_view rest = kSuccessAnswer;
  while (!rest.empty()) {
    // MSG_NOSIGNAL: a browser that has gone away gives EPIPE, not SIGPIPE.
    const ssize_t n = ::send(fd_.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error_text());
    }
    if (n == 0) return std::unexpected(std::string("failed to write whole buffer"));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void Connection::close_after_answer() { drain_and_close(fd_); }

}  // namespace corvane::signin

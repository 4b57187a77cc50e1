#include "signin/listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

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

enum class Ready { Yes, TimedOut, Failed };

// Waits until fd is readable (or has an error or hang-up to report), retrying
// interrupted waits against the same deadline.
Ready wait_readable(int fd, Clock::time_point deadline, short& revents) {
  while (true) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, remaining_ms(deadline));
    if (n > 0) {
      revents = p.revents;
      return Ready::Yes;
    }
    if (n == 0) return Ready::TimedOut;
    if (errno != EINTR) return Ready::Failed;
  }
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

}  // namespace

std::expected<CallbackValues, std::string> examine_request_line(std::string_view line) {
  if (!is_valid_utf8(line)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  const auto fields = first_fields(line, 2);
  if (fields.size() < 2) return std::unexpected(std::string("Invalid request"));

  // The method, the protocol version and the path are not examined: only
  // the query matters.
  auto url = parse_url(std::string(kParseBase) + std::string(fields[1]));
  if (!url) return std::unexpected(url.error());

  CallbackValues values;
  bool have_code = false;
  for (auto& [name, value] : form_parse(url->query.value_or(""))) {
    if (name == "code" && !have_code) {
      values.code = std::move(value);
      have_code = true;
    } else if (name == "state" && !values.state) {
      values.state = std::move(value);
    }
  }
  if (!have_code) return std::unexpected(std::string("No code found"));
  return values;
}

std::expected<Listener, std::string> Listener::bind(const ListenerOptions& options) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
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

std::expected<Callback, std::string> Listener::receive() {
  // 1. One connection, within the wait for the browser's redirect.
  short revents = 0;
  switch (wait_readable(fd_.get(), Clock::now() + options_.accept_wait, revents)) {
    case Ready::TimedOut:
      return std::unexpected(std::string(kAcceptTimedOut));
    case Ready::Failed:
      return std::unexpected(last_os_error_text());
    case Ready::Yes:
      break;
  }
  if (!(revents & POLLIN)) {
    int error = 0;
    socklen_t size = sizeof error;
    if ((revents & POLLERR) && ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error) {
      return std::unexpected(os_error_text(error));
    }
    return std::unexpected(std::string("Server stopped unexpectedly"));
  }
  UniqueFd connection;
  while (true) {
    connection = UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) break;
    if (errno != EINTR) return std::unexpected(last_os_error_text());
  }

  // 2. The request line: up to and including the first line feed, or to the
  // end of the stream. What follows it is never examined.
  const auto deadline = Clock::now() + options_.line_wait;
  std::string line;
  std::vector<char> chunk(options_.max_line);
  while (true) {
    switch (wait_readable(connection.get(), deadline, revents)) {
      case Ready::TimedOut:
        return std::unexpected(std::string(kReadTimedOut));
      case Ready::Failed:
        return std::unexpected(last_os_error_text());
      case Ready::Yes:
        break;
    }
    const ssize_t n = ::recv(connection.get(), chunk.data(), options_.max_line - line.size(), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(last_os_error_text());
    }
    if (n == 0) break;
    const std::string_view got(chunk.data(), static_cast<std::size_t>(n));
    const auto lf = got.find('\n');
    if (lf != std::string_view::npos) {
      line.append(got.substr(0, lf + 1));
      break;
    }
    line.append(got);
    if (line.size() >= options_.max_line) return std::unexpected(std::string(kLineTooLong));
  }

  // 3 to 5. Fields, URL, query.
  auto values = examine_request_line(line);
  if (!values) return std::unexpected(values.error());
  return Callback{Connection(std::move(connection)), std::move(values->code), std::move(values->state)};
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

void Connection::close_after_answer() {
  if (!fd_) return;
  char sink[4096];
  for (int i = 0; i < 16; ++i) {
    if (::recv(fd_.get(), sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
  }
  fd_.reset();
}

}  // namespace corvane::signin

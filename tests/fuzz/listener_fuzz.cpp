// The sign-in listener on a real loopback socket, against a scripted crowd of
// clients: each connection of the script stays idle, sends bytes (a line, part
// of one, anything), closes, or resets, and the script always ends with one
// last connection that carries either a redirect or a one-word line. Besides
// not crashing and not hanging:
// - when every earlier connection is a stray (silent, closed or reset before a
//   whole line, or a whole line without `code` or `error`), the last
//   connection decides: its redirect signs in with its code, its one-word
//   line ends the wait with "Invalid request";
// - whatever wins, the outcome is that of a line some connection sent;
// - a stray connection gets the 404 answer or nothing, never anything else.
#include <fuzzer/FuzzedDataProvider.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "check.hpp"
#include "signin/listener.hpp"
#include "support/unique_fd.hpp"
#include "support/utf8.hpp"

using corvane::fuzz::check;
using corvane::signin::examine_request_line;
using corvane::signin::is_stray_request;
using corvane::support::UniqueFd;

namespace {

std::uint16_t g_port = 0;

enum class Kind : std::uint8_t { Idle, Send, SendThenClose, SendThenReset, CloseAtOnce };

struct Step {
  Kind kind;
  std::string bytes;
};

// libFuzzer's timer signal interrupts blocking calls now and then: an
// interrupted connect goes on in the background and is waited for.
bool connect_through_signals(int fd, const sockaddr_in& address) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINTR) return false;
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, 2000) < 0 && errno == EINTR) {
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
  errno = error;
  return error == 0;
}

// Thousands of connections a second to one port would use up the ephemeral
// ports of one source address within a minute (each closed connection holds
// its pair of ports for a while), so the clients take turns among the
// loopback addresses 127.0.0.2 to 127.0.0.254.
UniqueFd connect_to_listener() {
  static std::uint32_t turn = 0;
  for (int attempt = 0;; ++attempt) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(0x7F000002 + turn++ % 253);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
        connect_through_signals(fd.get(), address)) {
      const timeval bound{2, 0};
      ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
      return fd;
    }
    if (errno != EADDRNOTAVAIL && errno != EADDRINUSE) {
      std::fprintf(stderr, "connect: %s\n", std::strerror(errno));
      check(false, "a client can connect to the listener");
    }
    check(attempt < 1000, "a client finds a free source port");
  }
}

// Closes a client's side with a reset, which leaves no waiting state behind.
void reset(UniqueFd& fd) {
  const linger abort_on_close{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  fd.reset();
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the listener may already have dropped the connection
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string read_to_end(int fd) {
  std::string out;
  char buffer[512];
  while (true) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// The line the listener sees from a connection, if it sees a whole one: up
// to and including the first line feed, or everything sent before a close.
std::optional<std::string> whole_line(const Step& step) {
  if (step.kind == Kind::Idle || step.kind == Kind::CloseAtOnce || step.bytes.empty()) return std::nullopt;
  const auto lf = step.bytes.find('\n');
  if (lf != std::string::npos) return step.bytes.substr(0, lf + 1);
  if (step.kind == Kind::SendThenClose) return step.bytes;
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A free port of this machine's own choosing, not the sign-in's 8888.
  UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::abort();
  }
  g_port = ntohs(address.sin_port);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<Step> steps(in.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (auto& step : steps) {
    step.kind = static_cast<Kind>(in.ConsumeIntegralInRange<std::uint8_t>(0, 4));
    step.bytes = in.ConsumeRandomLengthString(600);
  }
  const bool redirect = in.ConsumeBool();
  const std::string code = in.ConsumeRandomLengthString(20);
  // The last connection: a redirect whose code is the fuzzer's bytes, escaped
  // so that they reach the listener as one value.
  std::string last;
  if (redirect) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    last = "GET /callback?code=";
    for (unsigned char c : code) {
      last += '%';
      last += kHex[c >> 4];
      last += kHex[c & 15];
    }
    last += "&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  } else {
    last = "END\r\n";
  }

  auto listener = corvane::signin::Listener::bind(
      {.port = g_port, .accept_wait = std::chrono::seconds(5), .line_wait = std::chrono::seconds(5)});
  check(listener.has_value(), "the listener binds its port again after every attempt");

  std::vector<UniqueFd> open;
  std::vector<std::size_t> stray_sockets;  // indices into `open` of connections that sent a whole stray line
  bool only_strays_before = true;
  for (const auto& step : steps) {
    UniqueFd fd = connect_to_listener();
    if (step.kind != Kind::Idle && step.kind != Kind::CloseAtOnce) send_all(fd.get(), step.bytes);
    const auto line = whole_line(step);
    if (line && !is_stray_request(*line)) only_strays_before = false;
    if (step.kind == Kind::SendThenReset) {
      // A reset may or may not overtake the bytes sent just before it.
      if (step.bytes.find('\n') != std::string::npos && !is_stray_request(*whole_line({Kind::Send, step.bytes}))) {
        only_strays_before = false;
      }
      reset(fd);
    } else if (step.kind == Kind::SendThenClose || step.kind == Kind::CloseAtOnce) {
      ::shutdown(fd.get(), SHUT_WR);
    }
    if (line && is_stray_request(*line) && step.kind != Kind::SendThenReset) stray_sockets.push_back(open.size());
    open.push_back(std::move(fd));
  }
  UniqueFd final_connection = connect_to_listener();
  send_all(final_connection.get(), last);

  auto outcome = listener->receive();

  // Whatever won, it is what examining one of the lines sent gives.
  bool explained = false;
  const auto same = [&](const std::expected<corvane::signin::CallbackValues, std::string>& seen) {
    if (outcome.has_value() != seen.has_value()) return false;
    if (!outcome) return outcome.error() == seen.error();
    return outcome->code == seen->code && outcome->state == seen->state;
  };
  std::vector<std::string> lines;
  for (const auto& step : steps) {
    if (auto line = whole_line(step)) lines.push_back(*line);
    if (step.kind == Kind::SendThenReset && step.bytes.find('\n') != std::string::npos) {
      lines.push_back(step.bytes.substr(0, step.bytes.find('\n') + 1));
    }
  }
  lines.push_back(last.substr(0, last.find('\n') + 1));
  for (const auto& line : lines) explained = explained || same(examine_request_line(line));
  check(explained, "the outcome is that of a line some connection sent");

  if (only_strays_before) {
    if (redirect) {
      check(outcome.has_value() && outcome->code == corvane::utf8_decode_lossy(code),
            "after strays, the redirect signs in with its code");
    } else {
      check(!outcome && outcome.error() == "Invalid request", "after strays, a one-word line ends the wait");
    }
  }

  // Strays were answered (or dropped) before the listener moved on.
  listener->close();
  for (std::size_t i : stray_sockets) {
    const std::string answer = read_to_end(open[i].get());
    check(answer.empty() || answer == corvane::signin::kNotFoundAnswer, "a stray gets the 404 answer or nothing");
  }
  for (auto& fd : open) reset(fd);
  reset(final_connection);
  return 0;
}

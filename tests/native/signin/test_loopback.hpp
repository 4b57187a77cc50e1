#pragma once
// Loopback socket helpers for the sign-in tests: a lock that keeps tests of
// port 8888 from overlapping when the test runner starts several processes,
// and a minimal browser side that sends bytes and reads the whole answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace corvane::test {

inline constexpr std::uint16_t kCallbackPort = 8888;

// Held for the whole of a test that binds or connects to port 8888.
class PortLock {
 public:
  PortLock() : fd_(::open("/tmp/corvane-tests-port-8888.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~PortLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

 private:
  int fd_;
};

inline int connect_once(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// Connects, retrying for a while as long as nothing listens yet.
inline int connect_patiently(std::uint16_t port, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (true) {
    const int fd = connect_once(port);
    if (fd >= 0 || std::chrono::steady_clock::now() > until) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline bool nothing_listens(std::uint16_t port) {
  const int fd = connect_once(port);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == ECONNREFUSED;
}

// Everything the server sent until it closed (or reset) the connection,
// read for at most ten seconds.
inline std::string read_to_end(int fd) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char chunk[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

struct BrowserVisit {
  bool connected = false;
  std::string received;
};

// Sends `request` to 127.0.0.1:<port> like a browser following a redirect,
// optionally ends its sending side, and reads the whole answer.
inline BrowserVisit visit(std::string_view request, bool end_sending = false, std::uint16_t port = kCallbackPort) {
  BrowserVisit visit;
  const int fd = connect_patiently(port);
  if (fd < 0) return visit;
  visit.connected = true;
  std::string_view rest = request;
  while (!rest.empty()) {
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (end_sending) ::shutdown(fd, SHUT_WR);
  visit.received = read_to_end(fd);
  ::close(fd);
  return visit;
}

}  // namespace corvane::test

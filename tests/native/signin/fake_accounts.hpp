/*
 * Runs one server thread that takes connections one at a time: it accepts, does the TLS handshake,
 * reads a single request, records it, answers and closes. Tests drive it from their own threads by
 * setting the token reply or the redirect and reading back copies of the recorded requests, with a
 * mutex guarding that shared state. Since there is a single thread, a reply that hangs or is held
 * back keeps later connections waiting. The certificate files must have been made successfully
 * before a server is built on them.
 */
#pragma once
// A stand-in for the accounts service: a small HTTPS server on 127.0.0.1 with
// a certificate from a throwaway CA made at test time. It answers
// GET /authorize with a redirect to the loopback callback and POST /api/token
// with whatever reply the test sets, and records every request it served.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "signin/test_loopback.hpp"
#include "support/url.hpp"

namespace corvane::test {

// The CA and the server certificate (for IP 127.0.0.1), made once per process
// with the openssl command.
struct TestCa {
  std::filesystem::path dir;
  std::string ca_file, cert_file, key_file;
  // Stays false unless the whole script succeeds, so check it before using the file paths.
  bool ok = false;

  // Both statics are set up on the first call. The cleanup object keeps its own copy of the folder
  // path and, being built last, is destroyed before the CA.
  static const TestCa& get() {
    static const TestCa ca = make();
    // Removes the folder when the test process ends.
    static const struct Cleanup {
      std::filesystem::path dir;
      ~Cleanup() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
      }
    } cleanup{ca.dir};
    return ca;
  }

 private:
  static TestCa make() {
    TestCa ca;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. If it fails,
    // the folder path stays empty and the cleanup removes nothing.
    char pattern[] = "/tmp/corvane-test-ca-XXXXXX";
    if (!::mkdtemp(pattern)) return ca;
    ca.dir = pattern;
    ca.ca_file = (ca.dir / "ca.pem").string();
    ca.cert_file = (ca.dir / "server.pem").string();
    ca.key_file = (ca.dir / "server.key").string();
    const std::string d = ca.dir.string();
    const std::string script =
        "cd '" + d +
        "' && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext.cnf && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj '/CN=Corvane test CA' -addext 'basicConstraints=critical,CA:TRUE' "
        "-addext 'keyUsage=critical,keyCertSign,cRLSign' && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=127.0.0.1' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf "
        "-out server.pem";
    // The parentheses make the redirection cover the whole chain of commands, and the && links
    // stop it at the first failure, which gives a nonzero status.
    ca.ok = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
    return ca;
  }
};

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;
};

// When both are set, hang wins over hold, because it is checked first and returns. Copies of a
// reply share the same hold future, so one release frees them all.
struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool hang = false;  // accept the request and never answer it
  // When set, the answer waits until this is ready (or the server stops).
  std::shared_future<void> hold{};
};

class FakeAccounts {
 public:
  // Builds the redirect that GET /authorize answers from the request's state.
  using RedirectFor = std::function<std::string(const std::string& state)>;

  explicit FakeAccounts(const TestCa& ca) {
    // Writing to a connection the client has already closed would otherwise raise SIGPIPE and end
    // the test process. The setting applies to the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, ca.cert_file.c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, ca.key_file.c_str(), SSL_FILETYPE_PEM);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is left at zero in the address, so the kernel picks a free one and getsockname
    // reads it back. Servers in parallel tests therefore don't collide.
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::system_error(errno, std::generic_category(), "the fake accounts service cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the TLS context and the listening socket straight
    // away.
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeAccounts() {
    // The order matters: the thread sees the flag and is joined before the socket and the context
    // it uses are released.
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
    SSL_CTX_free(ctx_);
  }

  FakeAccounts(const FakeAccounts&) = delete;
  FakeAccounts& operator=(const FakeAccounts&) = delete;

  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

  void set_token_reply(Reply reply) {
    std::lock_guard lock(mutex_);
    token_reply_ = std::move(reply);
  }
  void set_redirect(RedirectFor redirect) {
    std::lock_guard lock(mutex_);
    redirect_ = std::move(redirect);
  }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> token_requests() const {
    std::vector<RecordedRequest> found;
    // Works on the copy that requests() makes under the lock. Taking the mutex here as well would
    // deadlock, as it isn't recursive.
    for (auto& r : requests()) {
      if (r.target.starts_with("/api/token")) found.push_back(r);
    }
    return found;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The 50 ms timeout lets the loop notice stop_ even when nobody connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Limits each blocking read or write to five seconds, so a silent client can't hold up the
      // only thread, or the join in the destructor, forever.
      timeval limit{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      // A failed handshake, such as a client refusing the certificate, records no request; the
      // connection is just closed.
      if (SSL_accept(ssl) == 1) handle(ssl, fd);
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ::close(fd);
    }
  }

  void handle(SSL* ssl, int fd) {
    std::string data;
    char chunk[4096];
    std::size_t head_end;
    // The head may arrive in several reads, so the search repeats until the blank line turns up. A
    // closed, timed-out or oversized request is dropped unrecorded and unanswered.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0 || data.size() > 65536) return;
      data.append(chunk, static_cast<std::size_t>(n));
    }
    RecordedRequest request;
    const std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    const auto space1 = request_line.find(' ');
    const auto space2 = request_line.find(' ', space1 + 1);
    request.method = request_line.substr(0, space1);
    // For "GET /authorize?state=x HTTP/1.1" the spaces are at 3 and 22, so the target is the 18
    // characters from position 4, query included.
    request.target = request_line.substr(space1 + 1, space2 - space1 - 1);
    std::size_t content_length = 0;
    while (line_end != std::string::npos && line_end < head.size()) {
      // line_end marks the CRLF before the header being read, hence the +2. The last header has no
      // CRLF after it within head, so next is npos, the line runs to the end and the loop stops.
      const auto next = head.find("\r\n", line_end + 2);
      const std::string line =
          head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
      const auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      std::string lower = name;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "content-length") content_length = std::stoul(value);
      request.headers.emplace_back(std::move(name), std::move(value));
      line_end = next;
    }
    // Reads of the head may already have brought in part of the body, so that part is kept and
    // only the remainder is awaited.
    request.body = data.substr(head_end + 4);
    while (request.body.size() < content_length) {
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) return;
      request.body.append(chunk, static_cast<std::size_t>(n));
    }

    Reply reply;
    {
      // Covers recording and choosing the reply together. The reply is copied out, so a test can
      // still call requests() while this one hangs or is held. The redirect function runs under
      // this lock and must not call back into the server's locking methods.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (request.target.starts_with("/authorize")) {
        std::string state;
        const auto q = request.target.find('?');
        for (auto& [name, value] : form_parse(q == std::string::npos ? "" : request.target.substr(q + 1))) {
          // If state is repeated the last one wins; if it is missing the redirect gets an empty
          // string.
          if (name == "state") state = value;
        }
        reply.status = 302;
        reply.headers = {{"Location", redirect_(state)}};
      } else if (request.target.starts_with("/api/token")) {
        reply = token_reply_;
      } else {
        reply.status = 404;
      }
    }
    if (reply.hang) {
      // Hold the request until the client gives up or the server stops.
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        // Peeking tells a closed or reset connection (zero or negative) from one with bytes
        // waiting, without consuming them.
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, &byte, 1, MSG_PEEK) <= 0) return;
      }
      return;
    }
    if (reply.hold.valid()) {
      // Waits in 20 ms steps so that stopping the server also ends the wait; the answer is then
      // still sent.
      while (!stop_ && reply.hold.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      }
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    // Both headers are added here, so a reply's own list should not contain them.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    SSL_write(ssl, out.data(), static_cast<int>(out.size()));
  }

  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  // Atomic because the destructor sets it from another thread while the server thread polls it
  // without the mutex.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  Reply token_reply_;
  RedirectFor redirect_ = [](const std::string& state) {
    // The code mixes a plain plus with escaped characters: form decoding turns "AQ-b+c%2Fd%2Be"
    // into "AQ-b c/d+e". The state was decoded when the request was parsed, so it is encoded again
    // here.
    return "http://127.0.0.1:8888/callback?code=AQ-b+c%2Fd%2Be&state=" + form_encode(state);
  };
};

}  // namespace corvane::test

#include "support/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace corvane {

std::string os_error_description(int code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

std::string os_error_text(int code) { return os_error_description(code) + " (os error " + std::to_string(code) + ")"; }

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace corvane

#pragma once
#include <string>

namespace corvane {

// The system's description of an error code, e.g. "No such file or directory".
// Safe on any thread, unlike std::strerror.
std::string os_error_description(int code);

// The text an operating-system failure reaches the page as: the system's
// description of the error, then " (os error <code>)".
std::string os_error_text(int code);

// The same for the current errno.
std::string last_os_error_text();

}  // namespace corvane

#pragma once
#include <string>

namespace corvane {

// The text an operating-system failure reaches the page as: the system's
// description of the error, then " (os error <code>)".
std::string os_error_text(int code);

// The same for the current errno.
std::string last_os_error_text();

}  // namespace corvane

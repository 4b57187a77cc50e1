// The sign-in listener's examination of the browser's request line: UTF-8
// check, split at white space, the target parsed against the listener's base
// URL, `code` and `state` taken from the form-encoded query. Besides not
// crashing: a line that is not UTF-8 is refused as such, and the values handed
// on are always UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "signin/listener.hpp"
#include "support/utf8.hpp"

using corvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto values = corvane::signin::examine_request_line(line);
  if (!corvane::is_valid_utf8(line)) {
    check(!values && values.error() == "stream did not contain valid UTF-8", "a line that is not UTF-8 is refused");
    return 0;
  }
  if (values) {
    check(corvane::is_valid_utf8(values->code), "the code is UTF-8");
    check(!values->state || corvane::is_valid_utf8(*values->state), "the state is UTF-8");
  } else {
    check(!values.error().empty(), "a refusal says why");
  }
  return 0;
}

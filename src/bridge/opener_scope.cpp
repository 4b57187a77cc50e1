#include "bridge/opener_scope.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvane::bridge {

bool opener_may_open(std::string_view url) {
  static constexpr std::string_view kPrefixes[] = {"http://", "https://", "mailto:", "tel:"};
  std::string lowered(url.substr(0, 8));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Control characters and blanks have no place in a URL handed to another program.
  const bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
  return clean && std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                              [&](std::string_view p) { return lowered.starts_with(p) && url.size() > p.size(); });
}

}  // namespace corvane::bridge

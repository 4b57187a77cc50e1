#pragma once
#include <string_view>

namespace corvane::bridge {

// The opener's URL scope: http://*, https://*, mailto:* and tel:* (scheme letters in any case).
bool opener_may_open(std::string_view url);

}  // namespace corvane::bridge

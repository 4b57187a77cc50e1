#include "bridge/navigation_rules.hpp"

namespace corvane::bridge {

namespace {

constexpr std::string_view kOrigin = "corvane://app";

}  // namespace

bool inside_app(std::string_view uri) {
  if (!uri.starts_with(kOrigin)) return false;
  const std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool main_frame_may_show(std::string_view uri, bool automation) {
  return inside_app(uri) || (automation && uri == "about:blank");
}

bool frame_may_load(std::string_view uri, bool automation) {
  return main_frame_may_show(uri, automation) || uri.starts_with("https://") || uri.starts_with("http://") ||
         uri == "about:blank" || uri == "about:srcdoc" || uri.starts_with("data:") || uri.starts_with("blob:");
}

}  // namespace corvane::bridge

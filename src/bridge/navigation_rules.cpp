/*
 * Judges a URI by its text alone, first for the main frame and then for frames inside it, whose
 * rule begins with the main frame's and adds web, blank and inline documents.
 */
#include "bridge/navigation_rules.hpp"

#include "support/app_identity.hpp"

namespace corvane::bridge {

bool main_frame_may_show(std::string_view uri, bool automation) {
  return inside_app_origin(uri) || (automation && uri == "about:blank");
}

bool frame_may_load(std::string_view uri, bool automation) {
  return main_frame_may_show(uri, automation) || uri.starts_with("https://") || uri.starts_with("http://") ||
         uri == "about:blank" || uri == "about:srcdoc" || uri.starts_with("data:") || uri.starts_with("blob:");
}

}  // namespace corvane::bridge

#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace corvane::assets {

// The asset path that a request of the page's scheme asks for.
//
// `uri` is the whole request URI as the web view hands it over, e.g.
// "corvane://app/assets/a%20b.js?v=1#top"; `origin` is the page's origin
// (kAppOrigin). The answer is the URI's path with every escape decoded
// exactly once ("/assets/a b.js"); the query and the fragment are dropped.
// A path with a bad escape ("%zz", a lone "%") or one that would decode to a
// NUL byte answers "/", so it is served the start page like any unknown path.
// A URI of another origin (another host, user information, a port) answers
// nothing: it is no request for the page.
std::optional<std::string> request_path(std::string_view uri, std::string_view origin);

}  // namespace corvane::assets

/*
 * Turns a request URI into a decoded asset path; the query and fragment are cut before decoding,
 * so an escaped "%3F" or "%23" stays in the path.
 */
#include "assets/request_uri.hpp"

#include "support/app_identity.hpp"
#include "support/percent.hpp"

namespace corvane::assets {

std::optional<std::string> request_path(std::string_view uri, std::string_view origin) {
  const auto rest = after_origin(uri, origin);
  if (!rest) return std::nullopt;
  const std::string_view path = rest->substr(0, rest->find_first_of("?#"));
  auto decoded = decode_uri_path(path);
  if (!decoded) return "/";
  return decoded;
}

}  // namespace corvane::assets

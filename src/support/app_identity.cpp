/*
 * Compares plain text, case included, without parsing the URI; the character after the prefix
 * decides whether the origin really ended there.
 */
#include "support/app_identity.hpp"

namespace corvane {

std::optional<std::string_view> after_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return std::nullopt;
  const std::string_view rest = uri.substr(origin.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  return rest;
}

}  // namespace corvane

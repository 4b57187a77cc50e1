#pragma once
// What the fuzz targets assert about every input. A broken property aborts,
// which libFuzzer reports like a crash and saves the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string_view>

namespace corvane::fuzz {

inline void check(bool holds, std::string_view property, std::source_location where = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u: property broken: %.*s\n", where.file_name(), static_cast<unsigned>(where.line()),
               static_cast<int>(property.size()), property.data());
  std::abort();
}

}  // namespace corvane::fuzz

// The page scheme's path resolution on the embedded asset table. Besides not
// crashing: no request fails (an unknown path is answered with the start page),
// a path of the table is answered with itself, and every answer is a whole,
// decompressed table entry with a content type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/assets.hpp"
#include "check.hpp"

using corvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto entries = corvane::assets::entries();

  const std::string_view served = corvane::assets::resolve(entries, path);
  bool in_table = false;
  for (const auto& entry : entries) {
    if (entry.path == path) check(served == path, "a path of the table is served as itself");
    in_table = in_table || entry.path == served;
  }
  check(in_table, "every request is answered with an entry of the table");

  // Decompressing is the slow part; the table is small, so most inputs land on
  // a few entries and this stays cheap.
  const auto asset = corvane::assets::load(path);
  check(asset.has_value(), "no request fails");
  if (asset) {
    check(asset->path == served, "load serves what resolve chose");
    check(!asset->content_type.empty(), "every answer has a content type");
  }
  return 0;
}

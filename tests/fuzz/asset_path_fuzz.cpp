// The page scheme's request handling apart from the web view: the request URI
// decoded to an asset path, the path resolved on the embedded asset table.
// Besides not crashing:
// - a URI of the page's origin always gets an answer (an unknown or undecodable
//   path gets the start page), and one of any other origin never does;
// - escapes are decoded exactly once: a path sent fully escaped comes back as
//   it was, "%25" included;
// - a path of the table is served as itself, and every answer is a whole,
//   decompressed table entry with a content type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/assets.hpp"
#include "assets/request_uri.hpp"
#include "check.hpp"

using corvane::fuzz::check;

namespace {

constexpr std::string_view kOrigin = "corvane://app";

void check_served(std::string_view path) {
  const auto entries = corvane::assets::entries();
  const std::string_view served = corvane::assets::resolve(entries, path);
  bool in_table = false;
  for (const auto& entry : entries) {
    if (entry.path == path) check(served == path, "a path of the table is served as itself");
    in_table = in_table || entry.path == served;
  }
  check(in_table, "every request is answered with an entry of the table");

  const auto asset = corvane::assets::load(path);
  check(asset.has_value(), "no request of the page's origin fails");
  if (asset) {
    check(asset->path == served, "load serves what resolve chose");
    check(!asset->content_type.empty(), "every answer has a content type");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The input as a whole request URI.
  const auto path = corvane::assets::request_path(input, kOrigin);
  const bool of_origin =
      input.starts_with(kOrigin) &&
      (input.size() == kOrigin.size() || std::string_view("/?#").find(input[kOrigin.size()]) != std::string_view::npos);
  check(path.has_value() == of_origin, "exactly the URIs of the page's origin are answered");
  if (path) check_served(*path);

  // The input as a path, sent with every byte escaped: decoding once gives it back.
  if (input.find('\0') == std::string_view::npos) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri(kOrigin);
    uri += '/';
    for (unsigned char c : input) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
    const auto decoded = corvane::assets::request_path(uri, kOrigin);
    check(decoded.has_value() && *decoded == "/" + std::string(input), "escapes are decoded exactly once");
  }
  return 0;
}

// The URL module: the URL parser and serializer, the form-encoding parser and
// serializer, and the lossy UTF-8 decoder they share. Besides not crashing:
// - a parsed URL's text parses again to the same text;
// - form pairs read from any bytes are UTF-8 and survive a serialize/parse round;
// - lossy decoding yields UTF-8, and changes exactly the texts the strict check refuses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

using corvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto lossy = corvane::utf8_decode_lossy(input);
  check(corvane::is_valid_utf8(lossy), "lossy decoding gives UTF-8");
  check((lossy == input) == corvane::is_valid_utf8(input), "lossy decoding changes exactly the ill-formed texts");

  if (auto url = corvane::parse_url(input)) {
    const std::string href = url->href();
    auto again = corvane::parse_url(href);
    check(again.has_value(), "a serialized URL parses again");
    if (again) check(again->href() == href, "serializing is stable: parse(href).href == href");
    (void)url->path_text();
  }

  const auto pairs = corvane::form_parse(input);
  for (const auto& [name, value] : pairs) {
    check(corvane::is_valid_utf8(name) && corvane::is_valid_utf8(value), "form pairs are UTF-8");
  }
  check(corvane::form_parse(corvane::form_serialize(pairs)) == pairs, "form pairs survive serialize then parse");
  return 0;
}

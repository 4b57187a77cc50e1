// The one UTF-8 decoder: well-formed sequences, and how ill-formed ones are
// cut into maximal subparts (each one U+FFFD when decoded lossily).
#include <gtest/gtest.h>

#include <vector>

#include "support/utf8.hpp"

namespace corvane {
namespace {

struct StepCase {
  std::string bytes;
  std::vector<std::size_t> lengths;  // of each step, in order
  std::string lossy;                 // "?" stands for U+FFFD
};

std::string with_replacement(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '?') {
      append_utf8(out, kReplacementCharacter);
    } else {
      out += c;
    }
  }
  return out;
}

TEST(Utf8, CutsBytesIntoSequencesAndMaximalIllFormedSubparts) {
  // clang-format off: "\xE2\x82" "A" is split only to end the hex escape; it stays one case to a line.
  const std::vector<StepCase> cases = {
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {1, 2, 3, 4}, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xC0\xAF", {1, 1}, "??"},                  // overlong lead bytes never start a sequence
      {"\xE0\x80\xAF", {1, 1, 1}, "???"},          // overlong three-byte form
      {"\xED\xA0\x80", {1, 1, 1}, "???"},          // a surrogate
      {"\xF4\x90\x80\x80", {1, 1, 1, 1}, "????"},  // above U+10FFFF
      {"\xF5", {1}, "?"},
      {"\xE2\x82", {2}, "?"},                      // cut short by the end
      {"\xE2\x82" "A", {2, 1}, "?A"},              // cut short by an ASCII byte, which is kept
      {"\xF0\x9F\x98" "\xC3\xA9", {3, 2}, "?\xC3\xA9"},
      {"\x80\xBF", {1, 1}, "??"},                  // lone continuation bytes
      {std::string("\x00\x7F", 2), {1, 1}, std::string("\x00\x7F", 2)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::vector<std::size_t> lengths;
    bool all_valid = true;
    for (std::size_t i = 0; i < c.bytes.size();) {
      const Utf8Step step = decode_utf8_at(c.bytes, i);
      all_valid = all_valid && step.valid;
      if (!step.valid) {
        EXPECT_EQ(step.code_point, kReplacementCharacter);
      }
      lengths.push_back(step.length);
      i += step.length;
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(is_valid_utf8(c.bytes), all_valid);
    EXPECT_EQ(utf8_decode_lossy(c.bytes), with_replacement(c.lossy));
  }
}

TEST(Utf8, EncodesAndDecodesEveryLengthAtItsEdges) {
  for (const char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    append_utf8(bytes, cp);
    const Utf8Step step = decode_utf8_at(bytes, 0);
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, cp);
    EXPECT_EQ(step.length, bytes.size());
    EXPECT_EQ(bytes.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
  }
}

}  // namespace
}  // namespace corvane

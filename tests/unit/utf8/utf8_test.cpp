#include <gtest/gtest.h>

#include <string>

#include "support/utf8/utf8.h"

namespace vantorelle::support::utf8 {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, ValidityFollowsTheWellFormedTable) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii \x7F", true},
      {"\xC2\x80 \xDF\xBF", true},                  // two-byte range ends
      {"\xE0\xA0\x80 \xEF\xBF\xBF", true},          // three-byte range ends
      {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},  // four-byte range ends
      {"\xED\x9F\xBF", true},                       // just below the surrogates
      {"\xEE\x80\x80", true},                       // just above them
      {"\x80", false},                              // lone continuation byte
      {"\xC0\xAF", false},                          // overlong slash
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE2\x82", false},  // cut short at the end
      {"\xE2\x82"
       "A",
       false},                         // cut short by an ASCII byte
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, ReplacementTakesMaximalSubparts) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo \xE2\x82\xAC", "h\xC3\xA9llo \xE2\x82\xAC"},  // well-formed: unchanged
      {"\xFF", kFffd},
      {"a\x80"
       "b",
       "a" + kFffd + "b"},
      {"\xC0\xAF", kFffd + kFffd},  // C0 never starts a sequence
      {"\xE2\x82"
       "A",
       kFffd + "A"},        // one U+FFFD for the cut sequence
      {"\xE2\x82", kFffd},  // cut by the end
      {"\xF0\x9F\x98", kFffd},
      {"\xF0\x80\x80", kFffd + kFffd + kFffd},  // 80 is out of range after F0
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},  // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",  // the Unicode standard's example
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
  };
  for (const auto& c : cases) {
    const auto replaced = replace_invalid(c.bytes);
    EXPECT_EQ(replaced, c.expected) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid(replaced));
  }
}

}  // namespace
}  // namespace vantorelle::support::utf8

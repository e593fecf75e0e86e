/*
 * Pins down the exact bytes of the compact JSON writer, for single string literals and for whole
 * values. Output has no blanks, object keys are sorted, and ill-formed UTF-8 is replaced instead
 * of raising an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/json/compact.h"

namespace vantorelle::support::json {
namespace {

using nlohmann::json;

TEST(JsonStringLiteral, EscapesOnlyQuotesBackslashesAndControls) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
      {"a/b\x7F", "\"a/b\x7F\""},  // slash and DEL unchanged
      {"h\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "\"h\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
      {"</script>", R"("</script>")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_string_literal(c.text), c.literal) << testing::PrintToString(c.text);
}

TEST(DumpCompact, NoBlanksSortedKeysSameEscaping) {
  json value = {{"phase", "error"}, {"error", "a \"b\"\n\x01/\xC3\xA9"}, {"checked", true}};
  // The expected text is split around the two bytes of the accented letter because a raw string
  // literal does not process \x escapes.
  EXPECT_EQ(dump_compact(value), R"({"checked":true,"error":"a \"b\"\n\u0001/)"
                                 "\xC3\xA9"
                                 R"(","phase":"error"})");
  EXPECT_EQ(dump_compact(json({{"update", {{"phase", "downloading"}, {"percent", 42}}}})),
            R"({"update":{"percent":42,"phase":"downloading"}})");
  EXPECT_EQ(dump_compact(json::array({1, nullptr, json::object(), json::array()})),
            "[1,null,{},[]]");
}

TEST(DumpCompact, KeysInByteOrder) {
  json value = {{"b", 1}, {"\xC3\xA9", 2}, {"a", 3}, {"B", 4}, {"ab", 5}};
  // The first bytes decide: B is 0x42, a is 0x61, b is 0x62 and the accented letter starts with
  // 0xC3.
  EXPECT_EQ(dump_compact(value), "{\"B\":4,\"a\":3,\"ab\":5,\"b\":1,\"\xC3\xA9\":2}");
}

TEST(DumpCompact, ReplacesIllFormedUtf8InsteadOfThrowing) {
  // The literal is split because "\xFFb" would be read as one longer hex escape. The bad byte
  // becomes U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(dump_compact(json("a\xFF"
                              "b")),
            "\"a\xEF\xBF\xBD"
            "b\"");
  EXPECT_EQ(dump_compact(json({{"k\xFE", 1}})), "{\"k\xEF\xBF\xBD\":1}");
}

}  // namespace
}  // namespace vantorelle::support::json

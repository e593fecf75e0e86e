#include <gtest/gtest.h>

#include <string>

#include "support/json/service_line.h"

namespace vantorelle::support::json {
namespace {

using nlohmann::json;

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ServiceLine, TrimsUnicodeWhiteSpaceAtBothEnds) {
  const std::string spaces[] = {
      " ",
      "\t",
      "\n",
      "\v",
      "\f",
      "\r",
      "\xC2\x85",
      "\xC2\xA0",
      "\xE1\x9A\x80",
      "\xE2\x80\x80",
      "\xE2\x80\x85",
      "\xE2\x80\x8A",
      "\xE2\x80\xA8",
      "\xE2\x80\xA9",
      "\xE2\x80\xAF",
      "\xE2\x81\x9F",
      "\xE3\x80\x80",
  };
  for (const auto& space : spaces) {
    const auto value = parse_service_line(space + space + R"({"url":"x"})" + space);
    ASSERT_TRUE(value.has_value()) << testing::PrintToString(space);
    EXPECT_EQ(*value, json({{"url", "x"}}));
  }
  // A no-break space and an ideographic space mixed with blanks, as a service might pad a line.
  EXPECT_TRUE(
      parse_service_line("\xC2\xA0 \xE3\x80\x80{\"a\":1}\xE3\x80\x80 \xC2\xA0").has_value());
}

TEST(ServiceLine, RefusesWhatIsNotExactlyOneValue) {
  const std::string refused[] = {
      "",
      "   ",
      "{",
      "{\"a\":1} x",
      "{\"a\":1}{}",
      "1 2",
      "{\"a\":1}\xC2\xA0x",  // a no-break space is not JSON white space inside the line
      "\xE2\x80\x8B{}",      // U+200B is not White_Space
      "\xEF\xBB\xBF{}",      // nor is a byte-order mark
      "{'a':1}",
      "/* note */ {}",
      "{\"a\":NaN}",
      "{\"a\":1,}",
      "{\"a\":\"\xFF\"}",  // ill-formed UTF-8 inside a string
  };
  for (const auto& line : refused)
    EXPECT_FALSE(parse_service_line(line).has_value()) << testing::PrintToString(line);
}

TEST(ServiceLine, AcceptsEveryKindOfValue) {
  // The caller ignores what is not an object; the reader does not decide that.
  EXPECT_EQ(parse_service_line("[1,2]"), json::array({1, 2}));
  EXPECT_EQ(parse_service_line("\"text\""), json("text"));
  EXPECT_EQ(parse_service_line("null"), json(nullptr));
  EXPECT_EQ(parse_service_line("-1.5e3"), json(-1500.0));
  EXPECT_EQ(parse_service_line("{\"update\":\"check\",\"url\":\"http://x/\"}"),
            json({{"update", "check"}, {"url", "http://x/"}}));
  // JSON white space after the value, as in a line ending in CR LF whose CR was left.
  EXPECT_EQ(parse_service_line("{} \t\r"), json::object());
}

TEST(ServiceLine, NestsAtMost127Deep) {
  EXPECT_TRUE(parse_service_line(nested_arrays(127)).has_value());
  EXPECT_FALSE(parse_service_line(nested_arrays(128)).has_value());

  std::string objects = "1";
  for (int i = 0; i < 127; ++i)
    objects = "{\"k\":" + objects + "}";
  EXPECT_TRUE(parse_service_line(objects).has_value());
  EXPECT_FALSE(parse_service_line("[" + objects + "]").has_value());

  // Brackets inside strings are text, not nesting.
  const std::string brackets(500, '[');
  EXPECT_EQ(parse_service_line("[\"" + brackets + "\\\"" + brackets + "\"]"),
            json::array({brackets + "\"" + brackets}));

  // Far too deep: refused without recursing into it.
  EXPECT_FALSE(parse_service_line(nested_arrays(1'000'000)).has_value());
  EXPECT_FALSE(parse_service_line(std::string(1'000'000, '{')).has_value());
}

TEST(ServiceLine, LastDuplicateMemberWins) {
  EXPECT_EQ(parse_service_line(R"({"url":"a","url":"b"})"), json({{"url", "b"}}));
  EXPECT_EQ(parse_service_line(R"({"update":"check","update":7})"), json({{"update", 7}}));
}

}  // namespace
}  // namespace vantorelle::support::json

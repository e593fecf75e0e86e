// The framework's wildcard patterns, matched against whole texts.
#include <gtest/gtest.h>

#include "framework/access/wildcard_pattern.h"

namespace vantorelle::framework {
namespace {

TEST(WildcardPatternTest, MatchesWholeTextsWithStarsQuestionMarksAndEscapes) {
  // One row is one pattern tried against one text. The expected result covers the whole text, so
  // "main" must refuse both "main2" and "mai".
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The literals are C++ escaped: "\\*" is a backslash and a star, which matches just a star, and
  // "a\\\\b" holds two backslashes that match one. Matching is case-sensitive, a star may match
  // nothing, and a question mark needs exactly one character.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "MAIN", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", " main", false},
      {"main", "", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"main*", "main", true},
      {"main*", "main-2", true},
      {"main*", "xmain", false},
      {"*-view", "left-view", true},
      {"*-view", "left-view2", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"a**c", "abbc", true},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"m?in", "main", true},
      {"m?in", "mxin", true},
      {"m?in", "min", false},
      {"?", "\xC3\xA9", true},  // one character of two bytes
      {"??", "\xC3\xA9", false},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"\\?x", "?x", true},
      {"a\\\\b", "a\\b", true},
      {"http://127.0.0.1:*/*", "http://127.0.0.1:4321/notes", true},
      {"http://127.0.0.1:*/*", "https://127.0.0.1:4321/notes", false},
  };
  for (const Case& c : cases) {
    auto pattern = WildcardPattern::compile(c.pattern);
    // Compiling can fail, so the result must be checked before it is dereferenced on the next
    // line.
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

TEST(WildcardPatternTest, KnowsWhetherItHasWildcardsAndRejectsATrailingBackslash) {
  EXPECT_FALSE(WildcardPattern::compile("main")->has_wildcard());
  // An escaped star is plain text, so this pattern counts as having no wildcard.
  EXPECT_FALSE(WildcardPattern::compile("a\\*")->has_wildcard());
  EXPECT_TRUE(WildcardPattern::compile("ma*")->has_wildcard());
  EXPECT_TRUE(WildcardPattern::compile("ma?n")->has_wildcard());
  EXPECT_EQ(WildcardPattern::compile("main")->text(), "main");
  auto broken = WildcardPattern::compile("main\\");
  ASSERT_FALSE(broken);
  // The message quotes the pattern with its single trailing backslash, which has nothing left to
  // escape.
  EXPECT_EQ(broken.message(), "wildcard pattern 'main\\' ends in '\\'");
}

TEST(WildcardPatternTest, StaysFastOnPatternsThatWouldBacktrackExponentially) {
  auto pattern = WildcardPattern::compile("*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern);
  // The text has no 'b', so the match must fail. A matcher that retried every way of sharing 4000
  // letters among eleven stars would not finish in reasonable time; no time limit is asserted, so
  // a regression shows as a hanging test.
  EXPECT_FALSE(pattern->matches(std::string(4000, 'a')));
}

}  // namespace
}  // namespace vantorelle::framework

/*
 * Checks the reading, writing, ordering and equality of semantic versions. Nearly every test turns
 * text into a version through one helper and then looks at the parts, the text written back or the
 * result of a comparison; refused texts go to the parser directly, since there the error message
 * is the result. Ordering follows the precedence rules of the standard and goes one step further:
 * build metadata decides between versions that would otherwise tie. That keeps ordering and
 * equality in agreement, because versions that differ in anything never compare as equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/semver/version.h"

namespace vantorelle::support::semver {
namespace {

// A text that fails to parse is recorded as a failure and replaced by a default version, so the
// test carries on instead of reading a missing value.
Version parsed(const std::string& text) {
  auto v = Version::parse(text);
  EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.message());
  return v.ok() ? *v : Version{};
}

TEST(SemverParse, ReadsEveryPart) {
  // Only the first hyphen opens the pre-release part, so "x-y" stays one identifier. Identifiers
  // are kept as text, and "007" is allowed in build metadata though a pre-release number may not
  // start with a zero.
  const Version v = parsed("1.20.300-alpha.7.x-y+build.007.z");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 20u);
  EXPECT_EQ(v.patch, 300u);
  EXPECT_EQ(v.pre, (std::vector<std::string>{"alpha", "7", "x-y"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"build", "007", "z"}));

  const Version plain = parsed("0.2.51");
  EXPECT_EQ(plain.major, 0u);
  EXPECT_EQ(plain.minor, 2u);
  EXPECT_EQ(plain.patch, 51u);
  EXPECT_TRUE(plain.pre.empty());
  EXPECT_TRUE(plain.build.empty());

  // 2^64 - 1, the largest value the number can hold; one more is among the refused texts below.
  const Version largest = parsed("18446744073709551615.0.0");
  EXPECT_EQ(largest.major, 18446744073709551615u);
}

// The last text has a pre-release number far beyond 64 bits. It can only come back unchanged if it
// is kept as digits and not converted.
TEST(SemverParse, TextRoundTrips) {
  for (const char* text : {"0.0.0", "1.2.3", "1.2.3-rc.1", "1.2.3+b", "1.2.3-0.a-b+001.x",
                           "10.20.30-99999999999999999999999"}) {
    EXPECT_EQ(parsed(text).to_string(), text);
  }
}

TEST(SemverParse, RefusesWhatIsNotStrictSemver) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The message names the part being read and what stopped it, so the same mistake is worded
  // differently by place: a missing number is "while parsing", a wrong character behind a finished
  // number is "after". A character outside ASCII is reported by its first byte, 0xc3 for the
  // two-byte letter here.
  const Case cases[] = {
      {"", "empty string, expected a semver version"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1", "unexpected end of input while parsing minor version number"},
      {"1.2", "unexpected end of input while parsing patch version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"1..3", "unexpected character '.' while parsing minor version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1:2.3", "unexpected character ':' after major version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.02.3", "invalid leading zero in minor version number"},
      {"1.2.03", "invalid leading zero in patch version number"},
      {"18446744073709551616.0.0",
       "value of major version number exceeds the largest 64-bit number"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-+b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-a_b", "unexpected character '_' in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3+a.", "empty identifier segment in build metadata"},
      {"1.2.3+a+b", "unexpected character '+' in build metadata"},
      {"1.2.3-\xc3\xa9", "unexpected character byte 0xc3 in pre-release identifier"},
      {"+1.2.3", "unexpected character '+' while parsing major version number"},
  };
  for (const Case& c : cases) {
    auto v = Version::parse(c.text);
    // Stops at the first text that is wrongly accepted, because there would be no message to
    // compare.
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_EQ(v.message(), c.message) << c.text;
  }
}

TEST(SemverPrecedence, FollowsTheStandardsExampleChain) {
  // Each is lower than the next.
  const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                         "1.1.0",       "2.0.0",         "10.0.0"};
  // Compares neighbours only, 11 pairs from 12 entries, and each pair in both directions, so a
  // comparison that always gave the same answer would fail.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    const Version lower = parsed(chain[i]), higher = parsed(chain[i + 1]);
    EXPECT_TRUE(compare(lower, higher) < 0) << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(compare(higher, lower) > 0) << chain[i + 1] << " > " << chain[i];
    EXPECT_FALSE(lower == higher);
  }
}

TEST(SemverPrecedence, NumbersCompareNumericallyAtAnyLength) {
  EXPECT_TRUE(parsed("1.2.10") > parsed("1.2.9"));
  // The left number has one digit more. Both are too large for 64 bits, so they have to be
  // compared by length and digits.
  EXPECT_TRUE(parsed("1.0.0-99999999999999999999999") > parsed("1.0.0-9999999999999999999999"));
  // As text "10" would come before "2"; identifiers made of digits compare by value.
  EXPECT_TRUE(parsed("1.0.0-2") < parsed("1.0.0-10"));
  EXPECT_TRUE(parsed("1.0.0-999") < parsed("1.0.0-a"));  // numeric below alphanumeric
  EXPECT_TRUE(parsed("1.0.0-B") < parsed("1.0.0-a"));    // ASCII order
}

TEST(SemverPrecedence, BuildMetadataOnlyBreaksTies) {
  // The patch number decides before build metadata is looked at, so even "zzz" cannot lift 1.0.0
  // above 1.0.1.
  EXPECT_TRUE(parsed("1.0.0+zzz") < parsed("1.0.1"));
  EXPECT_TRUE(parsed("1.0.0-rc.1+zzz") < parsed("1.0.0"));
  // Same precedence, different build: ordered, never equal.
  const Version none = parsed("1.0.0"), b1 = parsed("1.0.0+1"), b01 = parsed("1.0.0+01"),
                b2 = parsed("1.0.0+2"), ba = parsed("1.0.0+a");
  // No metadata comes before any, then numbers by value, then letters: none, 1, 2, a.
  EXPECT_TRUE(none < b1);
  EXPECT_TRUE(b1 < b2);
  EXPECT_TRUE(b2 < ba);
  // "01" and "1" have the same value but are different texts. Only the fact that they differ is
  // fixed here, not which comes first.
  EXPECT_TRUE(compare(b01, b1) != 0);
  EXPECT_FALSE(b01 == b1);
  EXPECT_TRUE(compare(b01, b01) == 0);
}

TEST(SemverEquality, EveryPartCounts) {
  EXPECT_TRUE(parsed("1.2.3-rc.1+b.2") == parsed("1.2.3-rc.1+b.2"));
  EXPECT_TRUE(compare(parsed("1.2.3-rc.1+b.2"), parsed("1.2.3-rc.1+b.2")) == 0);
  // The variants change the patch, pre-release or build, leave one of the two out, or add an
  // identifier to the pre-release. A comparison that skipped one of these parts would call some
  // pair equal.
  for (const char* other : {"1.2.4-rc.1+b.2", "1.2.3-rc.2+b.2", "1.2.3-rc.1+b.3", "1.2.3-rc.1",
                            "1.2.3+b.2", "1.2.3-rc.1.0+b.2"}) {
    EXPECT_FALSE(parsed("1.2.3-rc.1+b.2") == parsed(other)) << other;
  }
}

}  // namespace
}  // namespace vantorelle::support::semver

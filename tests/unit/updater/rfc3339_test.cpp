/*
 * Checks the date-time parser from both sides: one table of texts it must accept and one of texts
 * it must refuse. An accepted text is parsed, written back in canonical form and turned into Unix
 * seconds, so a single row covers parsing, formatting and offset arithmetic. A refused text must
 * give the exact message naming the part that stopped the parser.
 */
#include <gtest/gtest.h>

#include "support/rfc3339/date_time.h"

namespace vantorelle::support::rfc3339 {
namespace {

TEST(Rfc3339, ReadsDateTimesWithEveryOffsetForm) {
  struct Case {
    const char* text;
    const char* canonical;
    std::int64_t unix_seconds;
  };
  // The offset is subtracted to reach UTC, so 14:34:56+02:00 and 07:04:56-05:30 share the count of
  // 12:34:56Z. A zero offset is written back as Z, and fraction digits past the ninth are dropped.
  // The leap second 23:59:60Z counts as 1483228799, the same number as the second before it.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", 0},
      {"2020-06-01T12:34:56Z", "2020-06-01T12:34:56Z", 1591014896},
      {"2020-06-01t12:34:56z", "2020-06-01T12:34:56Z", 1591014896},
      {"2020-06-01T14:34:56+02:00", "2020-06-01T14:34:56+02:00", 1591014896},
      {"2020-06-01T07:04:56-05:30", "2020-06-01T07:04:56-05:30", 1591014896},
      {"2020-06-01T12:34:56.5Z", "2020-06-01T12:34:56.5Z", 1591014896},
      {"2020-06-01T12:34:56.000000000123Z", "2020-06-01T12:34:56Z", 1591014896},
      {"2000-02-29T00:00:00+00:00", "2000-02-29T00:00:00Z", 951782400},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z", 1483228799},
      {"2017-01-01T00:59:60+01:00", "2017-01-01T00:59:60+01:00", 1483228799},
      {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59Z", -1},
  };
  for (const Case& c : cases) {
    auto t = DateTime::parse(c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.message();
    EXPECT_EQ(t->to_string(), c.canonical) << c.text;
    EXPECT_EQ(t->unix_seconds(), c.unix_seconds) << c.text;
  }
  auto fraction = DateTime::parse("2020-06-01T12:34:56.123456789Z");
  ASSERT_TRUE(fraction.ok());
  EXPECT_EQ(fraction->nanosecond, 123456789u);
}

TEST(Rfc3339, RefusesWhatIsNotADateTime) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Second 60 passes only where UTC stands at 23:59, so 12:00:60Z is refused here although the
  // other table accepts 00:59:60+01:00. 1900 is no leap year, as it divides by 100 but not by 400.
  // In the last row the date-time fills offsets 0 to 19, which puts the stray space at offset 20.
  const Case cases[] = {
      {"", "the year is missing or malformed"},
      {"2020-6-01T00:00:00Z", "the month is missing or malformed"},
      {"2020-13-01T00:00:00Z", "the month is out of range"},
      {"2020-00-01T00:00:00Z", "the month is out of range"},
      {"2021-02-29T00:00:00Z", "the day is out of range"},
      {"1900-02-29T00:00:00Z", "the day is out of range"},
      {"2020-04-31T00:00:00Z", "the day is out of range"},
      {"2020-06-01", "the date-time separator is missing or malformed"},
      {"2020-06-01 12:00:00Z", "the date-time separator is missing or malformed"},
      {"2020-06-01T24:00:00Z", "the hour is out of range"},
      {"2020-06-01T12:60:00Z", "the minute is out of range"},
      {"2020-06-01T12:00:61Z", "the second is out of range"},
      {"2020-06-01T12:00:60Z", "the second is out of range"},
      {"2020-06-01T12:00Z", "the second is missing or malformed"},
      {"2020-06-01T12:00:00.Z", "the fraction of a second is missing or malformed"},
      {"2020-06-01T12:00:00", "the offset is missing or malformed"},
      {"2020-06-01T12:00:00+0200", "the offset is missing or malformed"},
      {"2020-06-01T12:00:00+24:00", "the offset is out of range"},
      {"2020-06-01T12:00:00Z ", "unexpected trailing characters at offset 20"},
  };
  for (const Case& c : cases) {
    auto t = DateTime::parse(c.text);
    ASSERT_FALSE(t.ok()) << c.text;
    EXPECT_EQ(t.message(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace vantorelle::support::rfc3339

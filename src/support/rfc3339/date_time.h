#pragma once
// RFC 3339 date-times: "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", "T" and "Z" in either
// case. The date must exist in the proleptic Gregorian calendar; a second of 60 is a leap second
// and is accepted only at the last minute of an hour in UTC terms, as RFC 3339 allows it.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/core/result.h"

namespace vantorelle::support::rfc3339 {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  std::uint32_t nanosecond = 0;  // fractions below a nanosecond are dropped
  int offset_minutes = 0;        // east of UTC

  static Result<DateTime> parse(std::string_view text);
  // The canonical text: fraction only when not zero, "Z" for a zero offset.
  std::string to_string() const;
  // Seconds since 1970-01-01T00:00:00Z, leap seconds counted as the second before.
  std::int64_t unix_seconds() const;

  bool operator==(const DateTime&) const = default;
};

}  // namespace vantorelle::support::rfc3339

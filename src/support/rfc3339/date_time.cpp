/*
 * Parses RFC 3339 date-times strictly, writes them back as text and converts them to Unix seconds.
 * A Reader walks the text once from left to right, and each field is range-checked as soon as it
 * is read, because later checks depend on earlier fields. The fields keep local time with the
 * offset beside it; only the leap-second check and unix_seconds apply the offset.
 */
#include "support/rfc3339/date_time.h"

#include <algorithm>
#include <cstdlib>

namespace vantorelle::support::rfc3339 {
namespace {

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; parse checks it before asking for the day
// limit.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given civil date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too: January of year 0 counts as year -1 here and belongs to
  // era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<std::int64_t>(y - era * 400);
  // The month term gives the days before a month counted from March: April is month 1, and (153 +
  // 2) / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 and day 135080 within it make
  // 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

// A cursor over the text. number and take move it only when they succeed; next and skip do not
// check for the end, so callers must do so first.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  std::size_t offset() const { return pos_; }

  // Exactly `digits` decimal digits.
  bool number(int digits, int& out) {
    if (text_.size() - pos_ < static_cast<std::size_t>(digits))
      return false;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = text_[pos_ + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9')
        return false;
      value = value * 10 + (c - '0');
    }
    pos_ += static_cast<std::size_t>(digits);
    out = value;
    return true;
  }

  bool take(char c) {
    if (at_end() || text_[pos_] != c)
      return false;
    ++pos_;
    return true;
  }
  bool take_either(char a, char b) { return take(a) || take(b); }

  bool next_is_digit() const { return !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  char next() const { return text_[pos_]; }
  void skip() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

Error malformed(const char* component) {
  return make_error(std::string("the ") + component + " is missing or malformed");
}
Error out_of_range(const char* component) {
  return make_error(std::string("the ") + component + " is out of range");
}

std::string two_digits(int n) {
  return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
}

}  // namespace

Result<DateTime> DateTime::parse(std::string_view text) {
  Reader in(text);
  DateTime t;
  if (!in.number(4, t.year))
    return malformed("year");
  if (!in.take('-') || !in.number(2, t.month))
    return malformed("month");
  if (t.month < 1 || t.month > 12)
    return out_of_range("month");
  if (!in.take('-') || !in.number(2, t.day))
    return malformed("day");
  if (t.day < 1 || t.day > days_in_month(t.year, t.month))
    return out_of_range("day");
  if (!in.take_either('T', 't'))
    return malformed("date-time separator");
  if (!in.number(2, t.hour))
    return malformed("hour");
  if (t.hour > 23)
    return out_of_range("hour");
  if (!in.take(':') || !in.number(2, t.minute))
    return malformed("minute");
  if (t.minute > 59)
    return out_of_range("minute");
  if (!in.take(':') || !in.number(2, t.second))
    return malformed("second");
  // 60 is let through for now; whether it is a real leap second can be judged only once the offset
  // is known.
  if (t.second > 60)
    return out_of_range("second");

  if (in.take('.')) {
    if (!in.next_is_digit())
      return malformed("fraction of a second");
    // The first fraction digit is worth 100000000 nanoseconds, so ".5" gives 500000000. After nine
    // digits the scale is 0, so further digits are read but add nothing: the fraction is cut, not
    // rounded.
    std::uint32_t scale = 100000000;
    while (in.next_is_digit()) {
      t.nanosecond += static_cast<std::uint32_t>(in.next() - '0') * scale;
      scale /= 10;
      in.skip();
    }
  }

  if (in.take_either('Z', 'z')) {
    t.offset_minutes = 0;
  } else if (!in.at_end() && (in.next() == '+' || in.next() == '-')) {
    const int sign = in.next() == '-' ? -1 : 1;
    in.skip();
    int hours = 0, minutes = 0;
    if (!in.number(2, hours) || !in.take(':') || !in.number(2, minutes)) {
      return malformed("offset");
    }
    if (hours > 23 || minutes > 59)
      return out_of_range("offset");
    // The sign covers hours and minutes alike: "-05:30" gives -330.
    t.offset_minutes = sign * (hours * 60 + minutes);
  } else {
    return malformed("offset");
  }
  if (!in.at_end()) {
    return make_error("unexpected trailing characters at offset " + std::to_string(in.offset()));
  }

  if (t.second == 60) {
    // A leap second is inserted after 23:59:59 UTC only.
    const int local_minutes = t.hour * 60 + t.minute;
    // The second modulo brings a negative remainder back into 0 to 1439. For 08:59:60+09:00, 539 -
    // 540 = -1 becomes 1439, which is 23:59 UTC.
    const int utc_minutes = ((local_minutes - t.offset_minutes) % 1440 + 1440) % 1440;
    if (utc_minutes != 23 * 60 + 59)
      return out_of_range("second");
  }
  return t;
}

std::string DateTime::to_string() const {
  std::string out = std::to_string(year);
  // Pads to four digits; the min keeps the unsigned subtraction from wrapping for longer years.
  out.insert(0, 4 - std::min<std::size_t>(out.size(), 4), '0');
  out += "-" + two_digits(month) + "-" + two_digits(day) + "T" + two_digits(hour) + ":" +
         two_digits(minute) + ":" + two_digits(second);
  if (nanosecond != 0) {
    std::string fraction = std::to_string(nanosecond);
    // Leading zeros carry the place value: 50000000 becomes "050000000", then ".05" once trailing
    // zeros go.
    fraction.insert(0, 9 - fraction.size(), '0');
    while (fraction.back() == '0')
      fraction.pop_back();
    out += "." + fraction;
  }
  // A zero offset is written as "Z", even when it was read as "+00:00".
  if (offset_minutes == 0) {
    out += "Z";
  } else {
    const int magnitude = std::abs(offset_minutes);
    out += (offset_minutes < 0 ? "-" : "+") + two_digits(magnitude / 60) + ":" +
           two_digits(magnitude % 60);
  }
  return out;
}

std::int64_t DateTime::unix_seconds() const {
  const std::int64_t days = days_from_civil(year, month, day);
  // Unix time has no leap seconds, so second 60 gets the same value as the 59 before it.
  const int clock_second = second == 60 ? 59 : second;
  return days * 86400 + hour * 3600 + minute * 60 + clock_second - offset_minutes * 60;
}

}  // namespace vantorelle::support::rfc3339

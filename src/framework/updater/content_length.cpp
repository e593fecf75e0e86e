/*
 * Reads a decimal header value by hand, so that a stray character or an overflow gives no value
 * instead of a partial number.
 */
#include "framework/updater/content_length.h"

#include <limits>

namespace vantorelle::framework::updater {

std::optional<std::uint64_t> read_content_length(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e))
      return std::nullopt;
  }
  if (!value.empty() && value.front() == '+')
    value.remove_prefix(1);
  if (value.empty())
    return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying: at n = 1844674407370955161 a digit of 5 still fits
    // and 6 does not.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace vantorelle::framework::updater

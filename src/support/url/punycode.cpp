/*
 * Converts one label between Unicode code points and Punycode text, without the "xn--" prefix,
 * which callers add or strip. Both directions walk the same state: a code point n, a delta and a
 * bias that starts at kInitialBias and is retuned by adapt after each non-ASCII code point.
 * Encoder and decoder must therefore change that state identically, or text stops round-tripping.
 * Overflow or malformed input yields nullopt.
 */
#include "support/url/punycode.h"

#include <cstdint>

namespace vantorelle::support::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMaxInt = 0xFFFFFFFF;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char encode_digit(std::uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<std::uint32_t>(c - '0' + 26);
  if (c >= 'a' && c <= 'z')
    return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z')
    return static_cast<std::uint32_t>(c - 'A');
  return std::nullopt;
}

// Clamped to 1..26: with bias 72, k = 36 and 72 give 1 and k = 108 gives 26. Digit 0 thus ends a
// number at any position, and kBase - t stays at least 10.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias)
    return kTMin;
  if (k >= bias + kTMax)
    return kTMax;
  return k - bias;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  for (char32_t c : input) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  // Written even when nothing follows, so "abc" becomes "abc-"; without ASCII there is no dash.
  if (basic > 0)
    out.push_back('-');
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    std::uint32_t m = kMaxInt;
    for (char32_t c : input) {
      if (c >= n && c < m)
        m = c;
    }
    // Tested by division because the multiplication below would wrap silently.
    if (m - n > (kMaxInt - delta) / (handled + 1))
      return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta == 0)
        return std::nullopt;
      if (c == n) {
        // For U+00FC alone, delta is (252 - 128) * 1 = 124, written as digits 19, 3, 0: "tda".
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          const std::uint32_t t = threshold(k, bias);
          if (q < t)
            break;
          out.push_back(encode_digit(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        out.push_back(encode_digit(q));
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string out;
  std::size_t start = 0;
  // The last dash is the delimiter, since the ASCII part may hold dashes itself while digits
  // cannot.
  const std::size_t last_dash = input.rfind('-');
  if (last_dash != std::string_view::npos) {
    for (std::size_t i = 0; i < last_dash; ++i) {
      if (static_cast<unsigned char>(input[i]) >= 0x80)
        return std::nullopt;
      out.push_back(static_cast<char32_t>(input[i]));
    }
    start = last_dash + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  for (std::size_t pos = start; pos < input.size();) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= input.size())
        return std::nullopt;
      const std::optional<std::uint32_t> digit = decode_digit(input[pos++]);
      if (!digit)
        return std::nullopt;
      if (*digit > (kMaxInt - i) / w)
        return std::nullopt;
      i += *digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (*digit < t)
        break;
      if (w > kMaxInt / (kBase - t))
        return std::nullopt;
      w *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(out.size() + 1);
    // i is at least 1 after an insertion, so old_i is 0 only for the first delta.
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n)
      return std::nullopt;
    // i counts insertion slots across successive code points: the quotient advances n, the
    // remainder is the position.
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
      return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    // Steps past the inserted code point, so a following delta of 0 repeats it directly behind.
    ++i;
  }
  return out;
}

}  // namespace vantorelle::support::url::detail

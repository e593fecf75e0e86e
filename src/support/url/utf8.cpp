/*
 * Checks, repairs, decodes and writes UTF-8. Validation and repair share sequence_length, which
 * measures one sequence at a time: the first stops at an ill-formed one, the second puts a
 * replacement there and goes on. decode_utf8 does no such checks, so its input must have passed
 * one of the two before.
 */
#include "support/url/utf8.h"

#include <cstddef>

namespace vantorelle::support::url::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Where char is signed, a byte such as 0xE2 would otherwise widen to a huge unsigned value and
// miss each range test.
unsigned byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// The length of the well-formed sequence at i, or 0 with `maximal` set to the length of the
// ill-formed prefix to replace.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& maximal) {
  const unsigned lead = byte_at(s, i);
  maximal = 1;
  if (lead < 0x80)
    return 1;
  std::size_t needed = 0;
  // Only the first continuation byte can have a narrower range. It rules out overlong forms (E0,
  // F0), surrogates (ED) and code points above U+10FFFF (F4).
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0)
      lower = 0xA0;
    if (lead == 0xED)
      upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0)
      lower = 0x90;
    if (lead == 0xF4)
      upper = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (i + k >= s.size())
      return 0;
    const unsigned b = byte_at(s, i + k);
    if (b < lower || b > upper)
      return 0;
    lower = 0x80;
    upper = 0xBF;
    // Counts the bytes accepted so far. E2 82 41 fails at 41 with maximal 2, so E2 82 becomes one
    // replacement and 41 is read again as 'A'; ED A0 80 fails at once with maximal 1 and ends up
    // as three.
    maximal = k + 1;
  }
  return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (byte_at(bytes, i) < 0x80) {
      ++i;
      continue;
    }
    std::size_t maximal = 0;
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0)
      return false;
    i += n;
  }
  return true;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t maximal = 0;
    const std::size_t n = sequence_length(bytes, i, maximal);
    if (n == 0) {
      out += kReplacement;
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::u32string decode_utf8(std::string_view valid) {
  std::u32string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const unsigned lead = byte_at(valid, i);
    std::size_t n = 1;
    char32_t cp = lead;
    if (lead >= 0xF0) {
      n = 4;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      n = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
      n = 2;
      cp = lead & 0x1F;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. The size
    // test keeps a cut-off last sequence from reading past the end.
    for (std::size_t k = 1; k < n && i + k < valid.size(); ++k) {
      cp = (cp << 6) | (byte_at(valid, i + k) & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The ranges pick the shortest form, the reverse of decode_utf8: U+20AC gives E2 82 AC. The value
// is not checked, so surrogates and anything above U+10FFFF are for the caller to keep out.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace vantorelle::support::url::detail

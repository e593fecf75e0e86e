/*
 * Decides which bytes of a URL part must be escaped, writes the escapes and reads them back. The
 * rules in in_set are folded into a table at compile time, so testing an ASCII byte at run time is
 * one lookup and a shift. Encoding adds to the caller's string; decoding builds a new one.
 */
#include "support/url/percent_encoding.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "support/url/ascii.h"

namespace vantorelle::support::url::detail {
namespace {

constexpr bool contains(std::string_view chars, int c) {
  for (char x : chars) {
    if (static_cast<unsigned char>(x) == c)
      return true;
  }
  return false;
}

// The sets as the Standard defines them, each in terms of the one it builds on.
constexpr bool in_set(int c, EncodeSet set) {
  const bool c0 = c < 0x20 || c > 0x7E;
  const bool query = c0 || contains(" \"#<>", c);
  const bool path = query || contains("?^`{}", c);
  const bool userinfo = path || contains("/:;=@[\\]|", c);
  switch (set) {
    case EncodeSet::c0_control:
      return c0;
    case EncodeSet::fragment:
      return c0 || contains(" \"<>`", c);
    case EncodeSet::query:
      return query;
    case EncodeSet::special_query:
      return query || c == '\'';
    case EncodeSet::path:
      return path;
    case EncodeSet::userinfo:
      return userinfo;
    case EncodeSet::component:
      // This is the only set that holds '%'; under the others an existing %41 passes through
      // instead of becoming %2541.
      return userinfo || contains("$%&+,", c);
  }
  return true;
}

// Bit s of entry c tells whether set s holds byte c: the apostrophe is only in special_query, so
// its entry is 1 << 3 = 8. The loop stops at component, which must stay the last enumerator, and a
// uint8_t has room for eight sets.
constexpr std::array<std::uint8_t, 128> make_table() {
  std::array<std::uint8_t, 128> table{};
  for (int c = 0; c < 128; ++c) {
    for (int s = 0; s <= static_cast<int>(EncodeSet::component); ++s) {
      if (in_set(c, static_cast<EncodeSet>(s))) {
        table[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(1u << s);
      }
    }
  }
  return table;
}

constexpr std::array<std::uint8_t, 128> kTable = make_table();

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte >= 0x80)
    return true;
  return (kTable[byte] >> static_cast<int>(set)) & 1u;
}

void append_percent_encoded(std::string& out, char byte, EncodeSet set) {
  // Where char is signed, b >> 4 could be negative and index before kHex; as unsigned, 0xE9 gives
  // %E9.
  const auto b = static_cast<unsigned char>(byte);
  if (in_encode_set(b, set)) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  } else {
    out.push_back(byte);
  }
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes)
    append_percent_encoded(out, c, set);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands, as in "%4" or "%zz". Output is
    // not scanned again, so "%2541" gives "%41".
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace vantorelle::support::url::detail

#include "support/utf8/utf8.h"

#include <cstddef>

namespace vantorelle::support::utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What a lead byte asks of the bytes after it: how many continuation bytes, and the range the
// first of them must lie in (which rules out overlong forms, surrogates and code points above
// U+10FFFF). `continuations` is -1 for a byte that cannot start a sequence.
struct Lead {
  int continuations;
  unsigned char lower;
  unsigned char upper;
};

Lead classify(unsigned char byte) {
  if (byte < 0x80)
    return {0, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF)
    return {1, 0x80, 0xBF};
  if (byte == 0xE0)
    return {2, 0xA0, 0xBF};
  if (byte == 0xED)
    return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF)
    return {2, 0x80, 0xBF};
  if (byte == 0xF0)
    return {3, 0x90, 0xBF};
  if (byte == 0xF4)
    return {3, 0x80, 0x8F};
  if (byte >= 0xF1 && byte <= 0xF3)
    return {3, 0x80, 0xBF};
  return {-1, 0, 0};
}

// The length of the well-formed sequence at `at`, or, when it is ill-formed, the negated length
// of its maximal subpart (at least 1): the bytes one U+FFFD stands for.
std::ptrdiff_t sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = classify(static_cast<unsigned char>(bytes[at]));
  if (lead.continuations < 0)
    return -1;
  unsigned char lower = lead.lower;
  unsigned char upper = lead.upper;
  for (int i = 1; i <= lead.continuations; ++i) {
    if (at + static_cast<std::size_t>(i) >= bytes.size())
      return -i;
    const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    if (byte < lower || byte > upper)
      return -i;
    lower = 0x80;
    upper = 0xBF;
  }
  return lead.continuations + 1;
}

}  // namespace

bool is_valid(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const auto length = sequence_at(bytes, at);
    if (length < 0)
      return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string replace_invalid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto length = sequence_at(bytes, at);
    if (length > 0) {
      out.append(bytes.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      out.append(kReplacement);
      at += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

}  // namespace vantorelle::support::utf8

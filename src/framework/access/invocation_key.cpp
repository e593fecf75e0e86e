/*
 * Makes the per-process key as hex text and compares candidates with it; failure of the random
 * source is passed on, so no weaker key is substituted.
 */
#include "framework/access/invocation_key.h"

#include <array>
#include <cstdint>

#include "platform/random_bytes.h"

namespace vantorelle::framework {

support::Result<InvocationKey> InvocationKey::generate() {
  std::array<std::uint8_t, 32> bytes{};
  if (auto filled = platform::fill_random_bytes(bytes); !filled)
    return filled.error();
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High half first: 0xA7 becomes "a7".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return InvocationKey(std::move(text));
}

bool InvocationKey::matches(std::string_view candidate) const {
  // An empty key matches nothing, not even an empty candidate.
  if (candidate.size() != text_.size() || text_.empty())
    return false;
  unsigned difference = 0;
  // Differences are gathered without an early exit, so the running time does not reveal how many
  // leading characters were right.
  for (std::size_t i = 0; i < text_.size(); ++i)
    difference |= static_cast<unsigned char>(text_[i]) ^ static_cast<unsigned char>(candidate[i]);
  return difference == 0;
}

}  // namespace vantorelle::framework

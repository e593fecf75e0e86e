#pragma once
// Standard base64: the RFC 4648 alphabet with "+" and "/", and "=" padding that must be canonical
// (present, of the right length, and with the unused bits of the last symbol zero).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::support::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Failures, by the first fault found:
//   "Invalid symbol {byte}, offset {offset}."  a byte outside the alphabet, or padding before data
//   "Invalid input length: {symbols}"          a symbol count that leaves a single symbol over
//   "Invalid padding"                          padding missing, too long, or where none belongs
//   "Invalid last symbol {byte} ('{char}') at offset {offset}, decoded as {value}."
//                                              the last symbol carries bits that encode nothing
// Bytes are written as decimal numbers.
Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace vantorelle::support::base64

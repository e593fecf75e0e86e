/*
 * Converts by shifting, so the bytes on the socket do not depend on the host's byte order.
 */
#pragma once
// Little-endian integers of the hand-over wire format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorelle::platform::posix {

// The value 0x0102 with width 4 becomes 02 01 00 00.
inline void append_le(std::string& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

inline std::uint64_t read_le(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Without the unsigned char cast, a byte from 0x80 up could sign-extend over the higher bytes.
    value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
  }
  return value;
}

}  // namespace vantorelle::platform::posix

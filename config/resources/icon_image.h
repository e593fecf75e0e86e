#pragma once
// One image of an icon group, as a resource compiler stores it.

#include <cstdint>
#include <span>

namespace vantorelle::config {

struct IconImage {
  std::uint16_t width = 0;  // pixels, 1..256
  std::uint16_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::span<const std::uint8_t> data;  // a DIB (header, pixels, AND mask) or a PNG
};

}  // namespace vantorelle::config

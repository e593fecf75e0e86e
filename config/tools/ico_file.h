#pragma once
// Splitting an .ico file into its images, as a resource compiler does when it makes an icon group.

#include <cstdint>
#include <span>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::config::tools {

struct IcoImage {
  std::uint16_t width = 0;   // 1..256 (the file stores 256 as 0)
  std::uint16_t height = 0;  // 1..256
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::vector<std::uint8_t> data;  // the image as stored: a DIB without file header, or a PNG
};

// The images of an .ico file in file order; an error when the directory or an entry's bounds are
// damaged or the file holds no image.
support::Result<std::vector<IcoImage>> parse_ico(std::span<const std::uint8_t> file);

}  // namespace vantorelle::config::tools

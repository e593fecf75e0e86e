#pragma once
// Turning icon images into RGBA pixels.

#include <optional>
#include <span>

#include "config/resources/icon_image.h"
#include "framework/context.h"

namespace vantorelle::config {

// The pixels of a 32-bit BI_RGB DIB icon image, top row first, RGBA. Alpha comes from the image;
// an image whose alpha is zero throughout (an old-style icon) takes it from the AND mask, or is
// opaque without one. Nothing for another format or a damaged image.
std::optional<framework::Image> decode_icon_image(const IconImage& image);

// The image of `group` that fits `size` best (that size exactly, else the smallest larger one,
// else the largest), decoded and scaled to size x size. Nothing when the group is empty, the chosen
// image does not decode, or the size is not in 1..kMaxIconSize.
std::optional<framework::Image> load_icon_at_size(std::span<const IconImage> group, int size);

inline constexpr int kMaxIconSize = 4096;

}  // namespace vantorelle::config

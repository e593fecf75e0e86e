/*
 * Picks one image from an icon group, decodes its 32-bit DIB into top-down RGBA and scales it to a
 * square of the requested size. The header and the pixel range are checked against the data before
 * any pixel is read, so a damaged image gives an empty result. Scaling works on area averages
 * weighted by alpha, and is skipped when the decoded image already has the right size.
 */
#include "config/resources/icon_decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantorelle::config {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kCompressionRgb = 0;   // BI_RGB

// Assembles the value byte by byte in little-endian order, so neither the host's byte order nor
// the alignment of `at` matters. The caller must make sure that four bytes are there.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::int32_t i32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(bytes, at));
}

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Area-weighted resampling of premultiplied pixels, so shrinking averages and edges stay clean.
framework::Image resample(const framework::Image& source, std::uint32_t size) {
  if (source.width == size && source.height == size)
    return source;
  framework::Image out;
  out.width = size;
  out.height = size;
  // Starting from zeros means that a pixel skipped further down stays fully transparent.
  out.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
  // Source pixels per output pixel. Going from 48 to 32 gives 1.5, so output column 1 covers
  // source 1.5 to 3.0: half of column 1 and all of column 2. The two axes are scaled separately,
  // so a non-square source is stretched to the square.
  const double sx = static_cast<double>(source.width) / size;
  const double sy = static_cast<double>(source.height) / size;
  for (std::uint32_t y = 0; y < size; ++y) {
    const double y0 = y * sy;
    const double y1 = y0 + sy;
    for (std::uint32_t x = 0; x < size; ++x) {
      const double x0 = x * sx;
      const double x1 = x0 + sx;
      double sum[4] = {0, 0, 0, 0};
      double area = 0;
      for (auto iy = static_cast<std::uint32_t>(y0); iy < source.height && iy < y1; ++iy) {
        // The part of source row iy that lies inside the output pixel, at most 1. Multiplied by
        // the same measure for the column, it gives the weight of one source pixel.
        const double hy = std::min(y1, iy + 1.0) - std::max(y0, static_cast<double>(iy));
        for (auto ix = static_cast<std::uint32_t>(x0); ix < source.width && ix < x1; ++ix) {
          const double w = hy * (std::min(x1, ix + 1.0) - std::max(x0, static_cast<double>(ix)));
          if (w <= 0)
            continue;
          const std::uint8_t* p =
              &source.rgba[(static_cast<std::size_t>(iy) * source.width + ix) * 4];
          // Colour is weighted by alpha as well as by area, so the hidden colour of transparent
          // pixels does not bleed into edges.
          const double alpha = p[3] / 255.0;
          for (int c = 0; c < 3; ++c)
            sum[c] += w * p[c] * alpha;
          sum[3] += w * alpha;
          area += w;
        }
      }
      std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      if (area <= 0 || sum[3] <= 0)
        continue;
      // Dividing by the summed alpha undoes that weighting. One opaque pixel with red 255 averaged
      // with one transparent pixel keeps red at 255 and gets alpha 128. Adding 0.5 rounds to
      // nearest, and the clamp keeps the result within a byte.
      for (int c = 0; c < 3; ++c) {
        q[c] = static_cast<std::uint8_t>(std::clamp(sum[c] / sum[3] + 0.5, 0.0, 255.0));
      }
      q[3] = static_cast<std::uint8_t>(std::clamp(sum[3] / area * 255.0 + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

// Finds all three candidates in one pass and chooses between them at the end. For size 32, a group
// of 16, 48 and 256 gives 48; for size 300 it gives 256. Among exact matches the greatest bit
// count wins, and on a tie the earlier image stays. An empty group gives nullptr.
const IconImage* best_fit(std::span<const IconImage> group, int size) {
  const IconImage* exact = nullptr;
  const IconImage* larger = nullptr;
  const IconImage* largest = nullptr;
  for (const IconImage& image : group) {
    // A non-square image is ranked by its longer side; it can never be an exact match, which needs
    // both sides equal to `size`.
    const int edge = std::max(image.width, image.height);
    if (image.width == size && image.height == size &&
        (exact == nullptr || image.bit_count > exact->bit_count)) {
      exact = &image;
    }
    if (edge > size && (larger == nullptr || edge < std::max(larger->width, larger->height))) {
      larger = &image;
    }
    if (largest == nullptr || edge > std::max(largest->width, largest->height))
      largest = &image;
  }
  return exact != nullptr ? exact : larger != nullptr ? larger : largest;
}

}  // namespace

std::optional<framework::Image> decode_icon_image(const IconImage& image) {
  const std::span<const std::uint8_t> dib = image.data;
  if (dib.size() < kInfoHeaderSize)
    return std::nullopt;
  const std::uint32_t header_size = u32_at(dib, 0);
  const std::int32_t width = i32_at(dib, 4);
  const std::int32_t stored_height = i32_at(dib, 8);
  const std::uint16_t bit_count = u16_at(dib, 14);
  const std::uint32_t compression = u32_at(dib, 16);
  const std::uint32_t colours_used = u32_at(dib, 32);
  // A PNG-compressed image starts with its signature and fails here, as does anything not 32-bit.
  if (header_size < kInfoHeaderSize || header_size > dib.size() || bit_count != 32 ||
      compression != kCompressionRgb || width <= 0 || width != image.width) {
    return std::nullopt;
  }
  // The stored height covers the colour rows and the mask rows; icon DIBs are always bottom-up.
  const std::int32_t height = image.height;
  // For an image 32 high, both 64 and 32 are accepted. A negative height, which would mean
  // top-down rows, matches neither.
  if (stored_height != 2 * height && stored_height != height)
    return std::nullopt;

  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Pixels follow the header and any colour table of 4-byte entries. The stored header size is
  // used because it may exceed 40.
  const std::size_t pixels_at = header_size + static_cast<std::size_t>(colours_used) * 4;
  const std::size_t pixel_bytes = w * h * 4;
  // Mask rows hold one bit per pixel and are padded to whole 32-bit words: a width of 32 takes 4
  // bytes, a width of 48 takes 8.
  const std::size_t mask_stride = (w + 31) / 32 * 4;
  // The order matters: pixels_at is known to be within the data before it is subtracted, so the
  // unsigned difference cannot wrap.
  if (colours_used > dib.size() || pixels_at > dib.size() || pixel_bytes > dib.size() - pixels_at) {
    return std::nullopt;
  }
  const std::size_t mask_at = pixels_at + pixel_bytes;
  // A missing or short mask is not an error; the image is then treated as having none.
  const bool has_mask = dib.size() - mask_at >= mask_stride * h;

  framework::Image out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.rgba.resize(pixel_bytes);
  bool any_alpha = false;
  for (std::size_t row = 0; row < h; ++row) {
    // Output row 0 comes from the last stored row, which flips the bottom-up image.
    const std::uint8_t* src = &dib[pixels_at + (h - 1 - row) * w * 4];
    std::uint8_t* dst = &out.rgba[row * w * 4];
    for (std::size_t x = 0; x < w; ++x) {
      // The DIB stores blue, green, red, alpha, so the first and third bytes change places.
      dst[4 * x + 0] = src[4 * x + 2];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x + 0];
      dst[4 * x + 3] = src[4 * x + 3];
      any_alpha = any_alpha || src[4 * x + 3] != 0;
    }
  }
  if (!any_alpha) {
    // No alpha channel in use: the AND mask says which pixels are transparent (bit set).
    for (std::size_t row = 0; row < h; ++row) {
      const std::uint8_t* bits = has_mask ? &dib[mask_at + (h - 1 - row) * mask_stride] : nullptr;
      for (std::size_t x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 10 tests 0x20 in byte 1.
        const bool transparent = bits != nullptr && (bits[x / 8] & (0x80 >> (x % 8))) != 0;
        std::uint8_t* px = &out.rgba[(row * w + x) * 4];
        if (transparent) {
          px[0] = px[1] = px[2] = px[3] = 0;
        } else {
          px[3] = 0xFF;
        }
      }
    }
  }
  return out;
}

std::optional<framework::Image> load_icon_at_size(std::span<const IconImage> group, int size) {
  // The upper limit also bounds the output buffer: 4096 x 4096 pixels of 4 bytes make 64 MiB.
  if (size <= 0 || size > kMaxIconSize)
    return std::nullopt;
  const IconImage* chosen = best_fit(group, size);
  if (chosen == nullptr)
    return std::nullopt;
  // Only the chosen image is tried. If it does not decode, no other image of the group takes its
  // place.
  std::optional<framework::Image> decoded = decode_icon_image(*chosen);
  if (!decoded)
    return std::nullopt;
  return resample(*decoded, static_cast<std::uint32_t>(size));
}

}  // namespace vantorelle::config

/*
 * Checks an icon file's header, then its directory, then each entry's bounds, and copies out the
 * image bytes. Each check comes before the reads that depend on it, because the integer readers do
 * no bounds checks themselves.
 */
#include "config/tools/ico_file.h"

#include <string>

namespace vantorelle::config::tools {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

// Little-endian: the bytes 20 01 (hex) give 0x0120. The caller must make sure that at + 1 is
// inside the span.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Widened to unsigned before shifting, since a top byte of 0x80 or more would not fit a signed
  // int.
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace

support::Result<std::vector<IcoImage>> parse_ico(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize || u16_at(file, 0) != 0 || u16_at(file, 2) != 1) {
    return support::make_error("not an icon file");
  }
  const std::size_t count = u16_at(file, 4);
  if (count == 0)
    return support::make_error("icon file holds no image");
  // Three images need 6 + 3 * 16 = 54 bytes.
  if (file.size() < kHeaderSize + count * kEntrySize) {
    return support::make_error("icon directory is truncated");
  }
  std::vector<IcoImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    const std::uint32_t size = u32_at(file, entry + 8);
    const std::uint32_t offset = u32_at(file, entry + 12);
    // Testing the offset first keeps the subtraction from wrapping. In a file of 1000 bytes,
    // offset 900 leaves 100, so a size of 200 is rejected.
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
      return support::make_error("icon image " + std::to_string(i) + " lies outside the file");
    }
    IcoImage image;
    image.width = file[entry] == 0 ? 256 : file[entry];
    image.height = file[entry + 1] == 0 ? 256 : file[entry + 1];
    image.planes = u16_at(file, entry + 4);
    image.bit_count = u16_at(file, entry + 6);
    image.data.assign(file.begin() + offset, file.begin() + offset + size);
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace vantorelle::config::tools

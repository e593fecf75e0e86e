/*
 * Builds small icon bitmaps byte by byte and checks how they are decoded and how an image is
 * chosen from a group. Decoding turns bottom-up BGRA rows into top-down RGBA, takes transparency
 * from the alpha channel or else from the mask, and refuses data that doesn't fit its header or
 * group entry. The last test goes through selection and scaling as well, using solid colours so
 * that the result tells which source image was picked.
 */
#include "config/resources/icon_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vantorelle::config {
namespace {

// Writes the lowest byte first, as bitmap headers need: 40 becomes 0x28, 0, 0, 0.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A 2 x 2 icon DIB: BGRA rows bottom-up, then (optionally) the AND mask rows bottom-up.
std::vector<std::uint8_t> dib_2x2(const std::array<std::array<std::uint8_t, 4>, 4>& bgra_bottom_up,
                                  std::optional<std::array<std::uint8_t, 2>> mask_bottom_up,
                                  std::uint16_t bit_count = 32) {
  // The layout is a 40-byte header, 16 bytes of pixels and, if asked for, 8 bytes of mask, 64 in
  // all. The rejection test patches bytes by offset, so the order and width of these fields must
  // not change.
  std::vector<std::uint8_t> out;
  put_u32(out, 40);
  put_u32(out, 2);
  // Icon bitmaps state twice the image height, here 2 + 2. The value stays 4 even when no mask is
  // appended.
  put_u32(out, 4);  // colour rows and mask rows
  put_u16(out, 1);
  // Only the header follows this argument; the pixels are always written as four bytes each.
  put_u16(out, bit_count);
  // Six zero fields fill the header up to 40 bytes. The first, at offset 16, is the compression
  // (none); the fifth, at offset 32, is the number of palette colours.
  for (int i = 0; i < 6; ++i)
    put_u32(out, 0);
  for (const auto& px : bgra_bottom_up)
    out.insert(out.end(), px.begin(), px.end());
  if (mask_bottom_up) {
    for (std::uint8_t row : *mask_bottom_up) {
      // One bit per pixel, leftmost pixel in the highest bit: 0x80 marks the left pixel, 0x40 the
      // right one and 0xC0 both.
      out.push_back(row);
      out.insert(out.end(), 3, 0);  // rows are padded to 32 bits
    }
  }
  return out;
}

using Rgba = std::array<std::uint8_t, 4>;
Rgba at(const framework::Image& image, std::size_t x, std::size_t y) {
  const std::size_t i = (y * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

TEST(DecodeIconImage, TurnsBottomUpBgraIntoTopDownRgba) {
  // Bottom row: blue, green; top row: red, half-transparent white.
  const auto dib = dib_2x2(
      {{{0xFF, 0, 0, 0xFF}, {0, 0xFF, 0, 0xFF}, {0, 0, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x80}}},
      std::array<std::uint8_t, 2>{0xC0, 0xC0});
  // The mask marks all four pixels as transparent, so any pixel that keeps its own alpha proves
  // the mask was not applied.
  const auto image = decode_icon_image(IconImage{2, 2, 1, 32, dib});
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(at(*image, 0, 0), (Rgba{0xFF, 0, 0, 0xFF}));
  // With an alpha channel in use the mask is ignored, as Windows draws such icons.
  EXPECT_EQ(at(*image, 1, 0), (Rgba{0xFF, 0xFF, 0xFF, 0x80}));
  EXPECT_EQ(at(*image, 0, 1), (Rgba{0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(at(*image, 1, 1), (Rgba{0, 0xFF, 0, 0xFF}));
}

TEST(DecodeIconImage, OldStyleIconTakesAlphaFromTheMask) {
  // Every alpha byte is zero, which is the sign that the alpha channel is unused. Taken literally
  // it would make the whole icon invisible.
  const std::array<std::array<std::uint8_t, 4>, 4> no_alpha = {
      {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}, {0x70, 0x80, 0x90, 0}, {1, 2, 3, 0}}};
  // Mask bits set: bottom row left pixel, top row right pixel.
  const auto masked = dib_2x2(no_alpha, std::array<std::uint8_t, 2>{0x80, 0x40});
  const auto image = decode_icon_image(IconImage{2, 2, 1, 32, masked});
  ASSERT_TRUE(image.has_value());
  // The top left pixel is the third one stored, 0x70, 0x80, 0x90 in BGR order, and comes out
  // reversed with full alpha.
  EXPECT_EQ(at(*image, 0, 0), (Rgba{0x90, 0x80, 0x70, 0xFF}));
  // A masked pixel loses its colour too: the stored 1, 2, 3 becomes zero in all four channels.
  EXPECT_EQ(at(*image, 1, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(at(*image, 0, 1), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(at(*image, 1, 1), (Rgba{0x60, 0x50, 0x40, 0xFF}));

  // Without a mask such an image is opaque.
  const auto unmasked = dib_2x2(no_alpha, std::nullopt);
  const auto opaque = decode_icon_image(IconImage{2, 2, 1, 32, unmasked});
  ASSERT_TRUE(opaque.has_value());
  for (std::size_t i = 3; i < opaque->rgba.size(); i += 4)
    EXPECT_EQ(opaque->rgba[i], 0xFF);
}

TEST(DecodeIconImage, RejectsWhatItCannotRead) {
  const std::array<std::array<std::uint8_t, 4>, 4> pixels{};
  const auto good = dib_2x2(pixels, std::array<std::uint8_t, 2>{0, 0});
  // The unchanged bitmap must decode, or the rejections below would prove nothing.
  ASSERT_TRUE(decode_icon_image(IconImage{2, 2, 1, 32, good}).has_value());

  auto no_pixels = good;
  // Keeps the header and 15 of the 16 pixel bytes, one byte short of a full image.
  no_pixels.resize(40 + 15);
  auto compressed = good;
  compressed[16] = 3;  // BI_BITFIELDS
  auto huge_palette = good;
  // Sets the lowest and highest byte of the palette count, giving 0x7F0000FF colours. Pixels start
  // after the palette, so an offset worked out from this count lies far beyond the data.
  huge_palette[32] = 0xFF;
  huge_palette[35] = 0x7F;
  const auto paletted = dib_2x2(pixels, std::nullopt, 8);

  struct Case {
    const char* name;
    IconImage image;
  };
  // The last two cases use the good bitmap and change only the size in the group entry, so header
  // and entry must agree. For height the entry's value is compared with half of the header's: 3
  // doesn't fit the stored 4.
  const std::vector<Case> cases = {
      {"empty", IconImage{2, 2, 1, 32, {}}},
      {"header only", IconImage{2, 2, 1, 32, std::span(good).first(40)}},
      {"pixels cut short", IconImage{2, 2, 1, 32, no_pixels}},
      {"bit fields", IconImage{2, 2, 1, 32, compressed}},
      {"palette past the end", IconImage{2, 2, 1, 32, huge_palette}},
      {"8 bits per pixel", IconImage{2, 2, 1, 8, paletted}},
      {"width differs from the group entry", IconImage{4, 2, 1, 32, good}},
      {"height differs from the group entry", IconImage{2, 3, 1, 32, good}},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(decode_icon_image(c.image).has_value()) << c.name;
}

TEST(LoadIconAtSize, PicksTheBestImageAndScales) {
  // Two solid images: a 2 x 2 red one and a 4 x 4 blue one (as 2 x 2 blocks, scaled below).
  const auto red =
      dib_2x2({{{0, 0, 0xFF, 0xFF}, {0, 0, 0xFF, 0xFF}, {0, 0, 0xFF, 0xFF}, {0, 0, 0xFF, 0xFF}}},
              std::nullopt);
  std::vector<std::uint8_t> blue;
  put_u32(blue, 40);
  put_u32(blue, 4);
  // Again twice the height, for 4 colour rows and 4 mask rows, although no mask rows are written.
  put_u32(blue, 8);
  put_u16(blue, 1);
  put_u16(blue, 32);
  for (int i = 0; i < 6; ++i)
    put_u32(blue, 0);
  for (int i = 0; i < 16; ++i)
    blue.insert(blue.end(), {0xFF, 0, 0, 0xFF});
  const std::array<IconImage, 2> group = {IconImage{2, 2, 1, 32, red},
                                          IconImage{4, 4, 1, 32, blue}};

  struct Case {
    int size;
    Rgba colour;
  };
  // An exact size wins. Otherwise the smallest larger image is scaled down, so 1 takes the 2 x 2
  // red one and 3 the 4 x 4 blue one. When nothing is large enough, as for 9, the largest image is
  // scaled up.
  for (const Case c : {Case{2, {0xFF, 0, 0, 0xFF}}, Case{4, {0, 0, 0xFF, 0xFF}},
                       Case{3, {0, 0, 0xFF, 0xFF}},  // the smallest larger image
                       Case{1, {0xFF, 0, 0, 0xFF}}, Case{9, {0, 0, 0xFF, 0xFF}}}) {
    const auto image = load_icon_at_size(group, c.size);
    ASSERT_TRUE(image.has_value()) << c.size;
    EXPECT_EQ(image->width, static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(image->height, static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(at(*image, 0, 0), c.colour) << c.size;
    // Both opposite corners are checked, so scaling has to fill the image to its last pixel.
    EXPECT_EQ(at(*image, image->width - 1, image->height - 1), c.colour) << c.size;
  }
  // Valid sizes run from 1 to the maximum; the values just outside that range, and a group without
  // images, give nothing.
  for (int size : {0, -3, kMaxIconSize + 1}) {
    EXPECT_FALSE(load_icon_at_size(group, size).has_value()) << size;
  }
  EXPECT_FALSE(load_icon_at_size({}, 32).has_value());
}

}  // namespace
}  // namespace vantorelle::config

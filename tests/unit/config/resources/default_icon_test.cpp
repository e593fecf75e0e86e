/*
 * Checks the window icon from the built-in resources down to single pixels, at its standard size
 * and at requested ones. The icon is found as a group by its number, an image of the group is
 * decoded and scaled, and the result is RGBA with four bytes per pixel. Hand-made resource tables
 * then show that a missing group or unreadable image data gives no icon instead of a broken one.
 */
#include "config/resources/default_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vantorelle::config {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Rows run from the top without padding, so in a 32-pixel-wide image (10, 15) starts at byte (15 *
// 32 + 10) * 4 = 1960. There is no bounds check: callers must pass coordinates inside the image.
Rgba pixel(const framework::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

TEST(DefaultWindowIcon, LoadsAtTheStandardSize) {
  const std::optional<framework::Image> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  // Fatal on purpose, because the pixel reads below index straight into this buffer.
  ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);

  // Logo units equal pixels at 32: the rounded corner is clear, the pages have their colours.
  EXPECT_EQ(pixel(*icon, 0, 0)[3], 0);
  EXPECT_EQ(pixel(*icon, 31, 31)[3], 0);
  EXPECT_EQ(pixel(*icon, 10, 15), (Rgba{0xF8, 0xFA, 0xFC, 0xFF}));  // left page
  EXPECT_EQ(pixel(*icon, 20, 12), (Rgba{0x38, 0xBD, 0xF8, 0xFF}));  // upper right page
  EXPECT_EQ(pixel(*icon, 20, 20), (Rgba{0x3B, 0x82, 0xF6, 0xFF}));  // lower right page
  // The gradient runs from near-black at the top left to blue at the bottom right.
  const Rgba top_left = pixel(*icon, 4, 3);
  const Rgba bottom_right = pixel(*icon, 27, 29);
  EXPECT_EQ(top_left[3], 0xFF);
  // Compares only the blue channel, which must grow along the gradient, so the exact gradient
  // colours stay free to change.
  EXPECT_LT(top_left[2], bottom_right[2]);
}

TEST(DefaultWindowIcon, SizeFollowsTheReportedSize) {
  struct Case {
    int reported;
    std::uint32_t expected;
  };
  // Zero and negative sizes fall back to 32. A positive size is used as it is, even when the group
  // has no image of that size, such as 20, 64 or 300, so those cases exercise scaling.
  for (const Case c : {Case{0, 32}, Case{-1, 32}, Case{-100, 32}, Case{16, 16}, Case{48, 48},
                       Case{256, 256}, Case{20, 20}, Case{64, 64}, Case{300, 300}}) {
    const std::optional<framework::Image> icon = load_default_window_icon(c.reported);
    ASSERT_TRUE(icon.has_value()) << c.reported;
    EXPECT_EQ(icon->width, c.expected) << c.reported;
    EXPECT_EQ(icon->height, c.expected) << c.reported;
    EXPECT_EQ(icon->rgba.size(), std::size_t{c.expected} * c.expected * 4) << c.reported;
    // Whatever the scale, the middle of the left page stays its opaque near-white.
    const Rgba centre = pixel(*icon, c.expected * 11 / 32, c.expected * 16 / 32);
    // The sample point is (11, 16) on the 32-pixel grid, scaled with integer division: at 48 it is
    // (16, 24), at 20 it is (6, 10). It lies well inside the page, so blending at the edges
    // doesn't reach it.
    EXPECT_EQ(centre, (Rgba{0xF8, 0xFA, 0xFC, 0xFF})) << c.reported;
  }
}

TEST(DefaultWindowIcon, BuiltInGroupHoldsTheFourImages) {
  const IconGroup* group = find_icon_group(built_in_resources(), kApplicationIconId);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->images.size(), 4u);
  // The order matters as well as the sizes: the truncated case in the next test takes the image at
  // index 1 as the 32-pixel one.
  const std::array<std::uint16_t, 4> sizes = {16, 32, 48, 256};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(group->images[i].width, sizes[i]);
    EXPECT_EQ(group->images[i].height, sizes[i]);
    EXPECT_EQ(group->images[i].bit_count, 32);
  }
}

TEST(IconResource, MissingOrUnreadableGivesNothing) {
  const IconGroup* real = find_icon_group(built_in_resources(), kApplicationIconId);
  ASSERT_NE(real, nullptr);
  // A PNG signature and the start of its header chunk. Icon groups may hold PNG images on Windows,
  // but this loader reads only bitmap data and must refuse them.
  static constexpr std::uint8_t kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                               0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  const std::array<IconImage, 1> png_only = {IconImage{32, 32, 1, 32, kPngStart}};
  // Half of the real 32-pixel image: the header is intact and still promises more pixels than
  // there are.
  const std::array<IconImage, 1> truncated = {
      IconImage{32, 32, 1, 32, real->images[1].data.first(real->images[1].data.size() / 2)}};

  struct Case {
    const char* name;
    ResourceTable table;
  };
  // Each table breaks one step of the path: no group, a group under another number, a group
  // without images, and then image data that can't be decoded.
  const std::vector<Case> cases = {
      {"no icon groups", ResourceTable{}},
      {"another number only", ResourceTable{{{32513, real->images}}, {}, {}}},
      {"empty group", ResourceTable{{{kApplicationIconId, {}}}, {}, {}}},
      {"PNG image", ResourceTable{{{kApplicationIconId, png_only}}, {}, {}}},
      {"truncated image", ResourceTable{{{kApplicationIconId, truncated}}, {}, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(load_icon_resource(c.table, kApplicationIconId, 32).has_value()) << c.name;
  }
  // The same images under the right number do load, so the failures above come from what each case
  // changed.
  const ResourceTable whole{{{kApplicationIconId, real->images}}, {}, {}};
  EXPECT_TRUE(load_icon_resource(whole, kApplicationIconId, 32).has_value());
}

}  // namespace
}  // namespace vantorelle::config

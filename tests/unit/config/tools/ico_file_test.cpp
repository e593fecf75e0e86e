/*
 * Checks parse_ico, which splits an icon file into its images, against the real program icon and
 * against small files written out byte by byte. The hand-made files share one layout: a 6-byte
 * header, one 16-byte directory entry, then the image data at offset 22. Each damaged case changes
 * a single byte or cuts the file short, so a refusal can be traced to one rule.
 */
#include "config/tools/ico_file.h"

#include <gtest/gtest.h>

#include "config/tools/file_bytes.h"

namespace vantorelle::config::tools {
namespace {

TEST(ParseIco, SplitsTheProgramIconIntoFourDibs) {
  const auto file = read_file_bytes(VANTORELLE_ICON_FILE);
  ASSERT_TRUE(file.ok()) << file.message();
  const auto images = parse_ico(*file);
  ASSERT_TRUE(images.ok()) << images.message();
  ASSERT_EQ(images->size(), 4u);
  const std::uint16_t sizes[] = {16, 32, 48, 256};
  for (std::size_t i = 0; i < 4; ++i) {
    const IcoImage& image = (*images)[i];
    EXPECT_EQ(image.width, sizes[i]);
    EXPECT_EQ(image.height, sizes[i]);
    EXPECT_EQ(image.bit_count, 32);
    // A BITMAPINFOHEADER (40 bytes), pixels, then the AND mask.
    const std::size_t mask = (sizes[i] + 31u) / 32u * 4u * sizes[i];
    // For size 16 the mask rows round up to 4 bytes, so the mask is 64 bytes and the image 40 +
    // 1024 + 64 = 1128. For 48 a row needs 8 bytes, giving a mask of 384.
    EXPECT_EQ(image.data.size(), 40u + sizes[i] * sizes[i] * 4u + mask);
    EXPECT_EQ(image.data[0], 40);
  }
}

TEST(ParseIco, RejectsDamagedFiles) {
  // One 1 x 1 entry whose 4 data bytes follow the directory.
  const std::vector<std::uint8_t> good = {0, 0, 1,  0, 1, 0,  // header
                                          1, 1, 0,  0, 1, 0, 32, 0, 4, 0,
                                          0, 0, 22, 0, 0, 0, 9,  9, 9, 9};
  // The unchanged file must parse, or the refusals below would prove nothing.
  ASSERT_TRUE(parse_ico(good).ok());

  auto cursor = good;
  cursor[2] = 2;  // a cursor file, not an icon
  auto no_images = good;
  no_images[4] = 0;
  auto many_images = good;
  many_images[4] = 2;  // the second entry lies past the end
  auto past_end = good;
  past_end[14] = 5;  // one byte more than the file holds
  auto huge_offset = good;
  // Byte 21 is the top byte of the little-endian offset, which becomes 0xFF000016.
  huge_offset[21] = 0xFF;
  auto empty_image = good;
  empty_image[14] = 0;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header cut short", {good.begin(), good.begin() + 4}},
      {"directory cut short", {good.begin(), good.begin() + 12}},
      {"cursor", cursor},
      {"no images", no_images},
      {"entry missing", many_images},
      {"image past the end", past_end},
      {"offset past the end", huge_offset},
      {"empty image", empty_image},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(parse_ico(c.bytes).ok()) << c.name;
}

// Width and height are one byte each in the directory, so 256 is stored as 0. The single data byte
// 7 comes back untouched, which shows that the size is taken from the directory and not from the
// image's own header.
TEST(ParseIco, ZeroDimensionMeans256) {
  std::vector<std::uint8_t> file = {0,  0, 1, 0, 1, 0, 0,  0, 0, 0, 1, 0,
                                    32, 0, 1, 0, 0, 0, 22, 0, 0, 0, 7};
  const auto images = parse_ico(file);
  ASSERT_TRUE(images.ok()) << images.message();
  EXPECT_EQ((*images)[0].width, 256);
  EXPECT_EQ((*images)[0].height, 256);
  EXPECT_EQ((*images)[0].data, std::vector<std::uint8_t>{7});
}

}  // namespace
}  // namespace vantorelle::config::tools

/*
 * Checks the base64 encoder and decoder in both directions, then pins the exact message for
 * refused input. Decoding is strict: padding is required, the URL alphabet and whitespace are
 * refused, and unused bits in the last symbol must be zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/base64/base64.h"

namespace vantorelle::support::base64 {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(Base64, RoundTripsTheStandardVectors) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encode(std::string_view(plain)), encoded);
    auto decoded = decode(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded << ": " << decoded.message();
    EXPECT_EQ(as_text(*decoded), plain);
  }
}

TEST(Base64, UsesPlusAndSlashForEveryByte) {
  std::vector<std::uint8_t> all(256);
  // Byte 249 starts a group of three, and 249 >> 2 is 62, which is '+'. Byte 252 starts the next
  // group, and 252 >> 2 is 63, which is '/'.
  for (int i = 0; i < 256; ++i)
    all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::string text = encode(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  auto back = decode(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, all);
}

TEST(Base64, RefusesWithTheDecodersMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Offsets count from zero and lengths leave out trailing padding, so "Zm9vY===" has length 5. In
  // "Zh==" the h stands for 33, binary 100001, and only its top two bits belong to the byte, so
  // the low four must be zero. In "Zm9=" the 9 stands for 61, whose low two bits are 01 instead of
  // 00.
  const Case cases[] = {
      {"Zm9v!", "Invalid symbol 33, offset 4."},
      {"Zm-v", "Invalid symbol 45, offset 2."},
      {"Zm_v", "Invalid symbol 95, offset 2."},
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {" Zm9v", "Invalid symbol 32, offset 0."},
      {"Zg==Zg==", "Invalid symbol 61, offset 2."},
      {"Z=g=", "Invalid symbol 61, offset 1."},
      {"Z", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zm9vY===", "Invalid input length: 5"},
      {"Zg", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zm8", "Invalid padding"},
      {"Zm8==", "Invalid padding"},
      {"Zm9v=", "Invalid padding"},
      {"Zg===", "Invalid padding"},
      {"=", "Invalid padding"},
      {"Zh==", "Invalid last symbol 104 ('h') at offset 1, decoded as 33."},
      {"Zm9=", "Invalid last symbol 57 ('9') at offset 2, decoded as 61."},
  };
  for (const Case& c : cases) {
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.message(), c.message) << c.text;
  }
}

TEST(Base64, DecodesNonAsciiInputAsInvalidSymbols) {
  // The byte 0xC3 must be reported as 195, so symbols are read as unsigned and offsets count
  // bytes, not characters.
  auto decoded = decode("Zm\xc3\xa9v");
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.message(), "Invalid symbol 195, offset 2.");
}

}  // namespace
}  // namespace vantorelle::support::base64

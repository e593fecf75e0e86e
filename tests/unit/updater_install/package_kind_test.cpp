// Telling a package's kind from its first bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/updater/install/package_kind.h"

namespace vantorelle::framework::updater {
namespace {

// An empty `kind` is an expected refusal, not a case left open. The loop then demands the error
// text as well.
struct KindCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::optional<PackageKind> kind;  // nothing: "invalid updater binary format"
};

// The signature must be complete, and what follows it is not examined: two bytes suffice for an
// executable, four for most zip forms, eight for a compound file. The split marker 50 4B 30 30
// counts just with a whole local header signature behind it, so seven bytes are refused and eight
// accepted. Short and empty input must give the error and not be read past its end.
TEST(PackageKind, IsToldFromTheFirstBytes) {
  const std::vector<KindCase> cases = {
      {"zip local header", {0x50, 0x4B, 0x03, 0x04}, PackageKind::ZipArchive},
      {"zip local header and more", {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00}, PackageKind::ZipArchive},
      {"empty zip archive", {0x50, 0x4B, 0x05, 0x06, 0, 0}, PackageKind::ZipArchive},
      {"spanned zip archive", {0x50, 0x4B, 0x07, 0x08}, PackageKind::ZipArchive},
      {"split zip archive",
       {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04},
       PackageKind::ZipArchive},
      {"split marker cut short", {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03}, std::nullopt},
      {"zip signature cut short", {0x50, 0x4B, 0x03}, std::nullopt},
      {"other zip record", {0x50, 0x4B, 0x01, 0x02}, std::nullopt},
      {"executable", {0x4D, 0x5A}, PackageKind::NsisInstaller},
      {"executable and more", {0x4D, 0x5A, 0x90, 0x00}, PackageKind::NsisInstaller},
      {"lower-case mz", {0x6D, 0x7A, 0x90, 0x00}, std::nullopt},
      {"one byte", {0x4D}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"compound file", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, PackageKind::MsiPackage},
      {"compound file cut short", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, std::nullopt},
      {"text", {'h', 'e', 'l', 'l', 'o'}, std::nullopt},
      {"ELF", {0x7F, 'E', 'L', 'F'}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto kind = detect_package_kind(c.bytes);
    if (c.kind) {
      // ASSERT is needed because the next line reads the value, which exists just on success. It
      // ends the whole test, so later rows are not tried after such a failure.
      ASSERT_TRUE(kind) << c.name << ": " << kind.message();
      EXPECT_EQ(*kind, *c.kind) << c.name;
    } else {
      ASSERT_FALSE(kind) << c.name;
      EXPECT_EQ(kind.message(), "invalid updater binary format") << c.name;
    }
  }
}

}  // namespace
}  // namespace vantorelle::framework::updater

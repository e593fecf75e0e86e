/*
 * Tells a package's kind by comparing its first bytes with fixed signatures. Nothing after the
 * signature is read, so a match does not show that the rest is well formed.
 */
#include "framework/updater/install/package_kind.h"

#include <algorithm>
#include <array>

namespace vantorelle::framework::updater {
namespace {

template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
  // The size is tested first, so an empty or short package simply does not match and no byte past
  // its end is read.
  return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

constexpr std::array<std::uint8_t, 4> kZipLocalHeader{0x50, 0x4B, 0x03, 0x04};
constexpr std::array<std::uint8_t, 4> kZipEmptyArchive{0x50, 0x4B, 0x05, 0x06};
constexpr std::array<std::uint8_t, 4> kZipSpanned{0x50, 0x4B, 0x07, 0x08};
constexpr std::array<std::uint8_t, 8> kZipSplit{0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04};
constexpr std::array<std::uint8_t, 2> kExecutable{0x4D, 0x5A};
constexpr std::array<std::uint8_t, 8> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

support::Result<PackageKind> detect_package_kind(std::span<const std::uint8_t> package) {
  // No signature here is the beginning of another, so the order of the tests does not affect the
  // result.
  if (starts_with(package, kZipLocalHeader) || starts_with(package, kZipEmptyArchive) ||
      starts_with(package, kZipSpanned) || starts_with(package, kZipSplit))
    return PackageKind::ZipArchive;
  if (starts_with(package, kExecutable))
    return PackageKind::NsisInstaller;
  if (starts_with(package, kCompoundFile))
    return PackageKind::MsiPackage;
  return support::Error{kInvalidBinaryFormat};
}

}  // namespace vantorelle::framework::updater

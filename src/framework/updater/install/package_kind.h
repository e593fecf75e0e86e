#pragma once
// What a downloaded package holds, told from its first bytes.

#include <cstdint>
#include <span>

#include "support/core/result.h"

namespace vantorelle::framework::updater {

enum class PackageKind { ZipArchive, NsisInstaller, MsiPackage };

inline constexpr const char* kInvalidBinaryFormat = "invalid updater binary format";

// A zip archive (local header, empty-archive end record, spanning marker, or the split-archive
// marker before a local header), an NSIS installer ("MZ") or an MSI package (the compound-file
// signature); anything else fails with kInvalidBinaryFormat.
support::Result<PackageKind> detect_package_kind(std::span<const std::uint8_t> package);

}  // namespace vantorelle::framework::updater

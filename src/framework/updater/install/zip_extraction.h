#pragma once
// Unpacking a zip package and finding the installer it holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "framework/updater/install/installer_command.h"
#include "support/core/result.h"

namespace vantorelle::framework::updater {

inline constexpr const char* kBinaryNotInArchive =
    "binary for the current target not found in the archive";
inline constexpr const char* kArchiveEntryOutside =
    "the archive holds an entry whose path leads outside the folder it is extracted to";
inline constexpr const char* kArchiveSymbolicLink =
    "the archive holds a symbolic link, which is not extracted";

// Extracts every entry of the zip archive `archive` into the existing folder `folder`: folders
// with mode 0700, files with mode 0700 (an installer must be runnable, and on Windows any file
// is). Archives with an entry that would leave `folder` or with a symbolic link are refused before
// anything is written. A damaged archive fails with the archive reader's message, a file or
// folder that cannot be made with the system's.
support::Result<void> extract_zip_archive(std::span<const std::uint8_t> archive,
                                          const std::filesystem::path& folder);

// The installer kind an installer file's extension names: "exe" or "msi", exactly.
std::optional<InstallerKind> installer_kind_of(const std::filesystem::path& file);

struct ArchivedInstaller {
  std::filesystem::path path;
  InstallerKind kind = InstallerKind::Nsis;
};

// The first entry directly in `folder`, in the order the file system lists them, whose extension
// names an installer kind; kBinaryNotInArchive when there is none.
support::Result<ArchivedInstaller> find_archived_installer(const std::filesystem::path& folder);

}  // namespace vantorelle::framework::updater

#pragma once
// Putting a package's installer on disk, in a new private folder, ready to be opened.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "framework/updater/install/installer_command.h"
#include "support/core/result.h"

namespace vantorelle::framework::updater {

struct StagedInstaller {
  std::filesystem::path path;
  InstallerKind kind = InstallerKind::Nsis;
  bool written = false;  // the package itself was written to `path`, which a failure removes
};

// Tells the package's kind from its first bytes and creates the folder
// "{app}-{version}-updater-" + six random characters in the system's temporary folder. A zip
// archive is extracted there and its first top-level installer is taken; a bare installer is
// written there as "{app}-{version}-installer.exe" or ".msi". The folder stays in any case.
support::Result<StagedInstaller> stage_installer(std::string_view app_name,
                                                 std::string_view version,
                                                 std::span<const std::uint8_t> package);

}  // namespace vantorelle::framework::updater

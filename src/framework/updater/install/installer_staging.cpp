/*
 * Puts the installer from a package's bytes into a fresh temporary folder and reports its path and
 * kind. The kind is detected before the folder is created, so an unrecognised package leaves
 * nothing on disk. From then on a zip archive is extracted and searched, while a bare installer is
 * written directly.
 */
#include "framework/updater/install/installer_staging.h"

#include <string>

#include "framework/updater/install/package_kind.h"
#include "framework/updater/install/zip_extraction.h"
#include "platform/temp_files.h"

namespace vantorelle::framework::updater {

support::Result<StagedInstaller> stage_installer(std::string_view app_name,
                                                 std::string_view version,
                                                 std::span<const std::uint8_t> package) {
  auto kind = detect_package_kind(package);
  if (!kind)
    return kind.error();
  const std::string stem = std::string(app_name) + "-" + std::string(version);
  auto folder = platform::create_temp_directory(stem + "-updater-");
  if (!folder)
    return folder.error();

  if (*kind == PackageKind::ZipArchive) {
    if (auto extracted = extract_zip_archive(package, *folder); !extracted)
      return extracted.error();
    auto found = find_archived_installer(*folder);
    if (!found)
      return found.error();
    // The path belongs to a file from the archive, not to the package itself, so `written` is
    // false.
    return StagedInstaller{found->path, found->kind, false};
  }

  const bool nsis = *kind == PackageKind::NsisInstaller;
  const auto path = *folder / (stem + "-installer" + (nsis ? ".exe" : ".msi"));
  // Executable, as every installer file is on Windows, so that it can be opened as a program.
  if (auto written = platform::write_private_file(path, package, true); !written)
    return written.error();
  return StagedInstaller{path, nsis ? InstallerKind::Nsis : InstallerKind::Msi, true};
}

}  // namespace vantorelle::framework::updater

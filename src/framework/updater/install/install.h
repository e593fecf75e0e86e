#pragma once
// Installing a verified release: the installer is put on disk, the application cleans up, and the
// installer is opened; once it runs, this process ends at once with exit code 0.

#include <cstdint>
#include <span>

#include "framework/application_handle.h"
#include "framework/updater/available_update.h"
#include "support/core/result.h"

namespace vantorelle::framework::updater {

// Installs `package`, the verified bytes of `update`, with the install mode and installer
// arguments of `update.settings`, the application's package name and `update.version` for the
// file names, and this program's own arguments (without its path) for a restart when
// `update.restart_after_install` is set. Runs the application's clean-up before exit just before
// the installer is opened, and ends the process through `handle.exit_now(0)` once it started.
// Returns only with an error: the package's kind, its extraction, the temporary folder or file,
// or the launch (the Windows shell's result codes and texts).
support::Result<void> install(const ApplicationHandle& handle, const AvailableUpdate& update,
                              std::span<const std::uint8_t> package);

}  // namespace vantorelle::framework::updater

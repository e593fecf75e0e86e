/*
 * Writes the package out as an installer, runs the application's cleanup, launches the installer
 * and exits the process. Every return from install() therefore carries an error.
 */
#include "framework/updater/install/install.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "framework/app_core.h"
#include "framework/updater/install/installer_command.h"
#include "framework/updater/install/installer_staging.h"
#include "platform/installer_launch.h"

namespace vantorelle::framework::updater {
namespace {

std::optional<std::string> system_root() {
  if (const char* value = std::getenv("SYSTEMROOT"))
    return std::string(value);
  return std::nullopt;
}

}  // namespace

support::Result<void> install(const ApplicationHandle& handle, const AvailableUpdate& update,
                              std::span<const std::uint8_t> package) {
  // Staging comes before the cleanup, so a failure here returns to an application that has not
  // been torn down.
  auto staged = stage_installer(handle.package().name, update.version, package);
  if (!staged)
    return staged.error();

  handle.cleanup_before_exit();

  InstallerCommandInput input;
  input.kind = staged->kind;
  input.installer = staged->path;
  input.mode = update.settings.windows.install_mode;
  input.installer_args = update.settings.windows.installer_args;
  input.program_args = handle.core()->process().arguments();
  input.restart_after_install = update.restart_after_install;
  input.system_root = system_root();
  const InstallerCommand command = build_installer_command(input);

  const int result = platform::open_installer(command.program, command.parameter_string());
  // Results above 32 mean the installer was started, the convention of ShellExecute.
  if (result > 32)
    handle.exit_now(0);

  // Only a file that staging itself wrote is removed. A failed removal is ignored so that the
  // launch error is the one reported.
  if (staged->written) {
    std::error_code ignored;
    std::filesystem::remove(staged->path, ignored);
  }
  return support::Error{platform::installer_launch_error_message(result)};
}

}  // namespace vantorelle::framework::updater

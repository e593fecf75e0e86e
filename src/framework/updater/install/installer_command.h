#pragma once
// The program and parameter string an installer is opened with.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/updater/settings.h"

namespace vantorelle::framework::updater {

enum class InstallerKind { Nsis, Msi };

// One of the program's own arguments as an NSIS installer's "/ARGS" passes it on: wrapped in
// quotation marks when it is empty or holds a blank, a tab or "/"; a quotation mark gets one
// backslash more than twice the backslashes before it; the backslashes before a closing mark are
// doubled.
std::string quote_nsis_argument(std::string_view argument);

// One of the program's own arguments inside an MSI package's LAUNCHAPPARGS="...": ill-formed
// UTF-8 replaced; "\"\"\"\"" for an empty one; unchanged without a blank or quotation mark;
// otherwise each mark doubled twice over and the whole (or, for "-name=value", the value) wrapped
// in two quotation marks on each side.
std::string escape_msi_argument(std::string_view argument);

struct InstallerCommand {
  std::string program;
  std::vector<std::string> parameters;

  // The parameters joined with single blanks.
  std::string parameter_string() const;
};

struct InstallerCommandInput {
  InstallerKind kind = InstallerKind::Nsis;
  std::filesystem::path installer;  // the installer file or the MSI package
  InstallMode mode = InstallMode::Passive;
  std::vector<std::string> installer_args;  // configured, passed as they are
  std::vector<std::string> program_args;    // this program's own, without its path
  bool restart_after_install = false;
  std::optional<std::string> system_root;  // SYSTEMROOT, which locates msiexec.exe
};

// NSIS: the installer itself with "/S" | "/P" | nothing (basic UI), "/UPDATE", with a restart
// "/R" (not with the basic UI), "/ARGS" and the quoted program arguments, then the configured
// arguments. MSI: msiexec.exe with "/i", the package, "/qb+" | "/quiet" | "/passive",
// "/promptrestart", the configured arguments and with a restart "AUTOLAUNCHAPP=True" and
// LAUNCHAPPARGS="<escaped program arguments>".
InstallerCommand build_installer_command(const InstallerCommandInput& input);

}  // namespace vantorelle::framework::updater

/*
 * Builds the program and parameters that start an installer, with one builder for each installer
 * kind. The parameters are later joined with single blanks into one string, so the list's
 * boundaries are lost, and the program's own arguments are therefore quoted or escaped before they
 * enter the list. The two kinds use different rules for this. Configured installer arguments go in
 * as they are.
 */
#include "framework/updater/install/installer_command.h"

#include "support/utf8/utf8.h"

namespace vantorelle::framework::updater {
namespace {

// An empty argument would vanish when the parameters are joined, and one with a blank or tab would
// fall apart into several.
bool needs_nsis_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
}

std::string join(const std::vector<std::string>& items) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      joined.push_back(' ');
    joined += items[i];
  }
  return joined;
}

const char* nsis_mode_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::Quiet:
      return "/S";
    case InstallMode::Passive:
      return "/P";
    case InstallMode::BasicUi:
      break;
  }
  return nullptr;
}

const char* msi_mode_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::Quiet:
      return "/quiet";
    case InstallMode::Passive:
      return "/passive";
    case InstallMode::BasicUi:
      break;
  }
  return "/qb+";
}

InstallerCommand nsis_command(const InstallerCommandInput& input) {
  InstallerCommand command{input.installer.string(), {}};
  auto& p = command.parameters;
  // The basic UI has no switch here, so the null result adds no parameter at all.
  if (const char* mode = nsis_mode_switch(input.mode))
    p.emplace_back(mode);
  p.emplace_back("/UPDATE");
  if (input.restart_after_install) {
    if (input.mode != InstallMode::BasicUi)
      p.emplace_back("/R");
    p.emplace_back("/ARGS");
    for (const auto& argument : input.program_args)
      p.push_back(quote_nsis_argument(argument));
  }
  p.insert(p.end(), input.installer_args.begin(), input.installer_args.end());
  return command;
}

InstallerCommand msi_command(const InstallerCommandInput& input) {
  InstallerCommand command{
      input.system_root ? *input.system_root + "\\System32\\msiexec.exe" : "msiexec.exe", {}};
  auto& p = command.parameters;
  p.emplace_back("/i");
  p.push_back(input.installer.string());
  p.emplace_back(msi_mode_switch(input.mode));
  p.emplace_back("/promptrestart");
  p.insert(p.end(), input.installer_args.begin(), input.installer_args.end());
  if (input.restart_after_install) {
    std::vector<std::string> escaped;
    for (const auto& argument : input.program_args)
      escaped.push_back(escape_msi_argument(argument));
    p.emplace_back("AUTOLAUNCHAPP=True");
    // The whole list of arguments becomes one property value, so the outer marks are added here
    // and the marks inside come from escape_msi_argument.
    p.push_back("LAUNCHAPPARGS=\"" + join(escaped) + "\"");
  }
  return command;
}

}  // namespace

// Backslashes are counted and held back until the next character shows whether they stand before a
// quotation mark. With one backslash before a mark, 2 * 1 + 1 = 3 are written, then the mark;
// before another character the one is written unchanged.
std::string quote_nsis_argument(std::string_view argument) {
  const bool wrap = needs_nsis_quotes(argument);
  std::string quoted;
  if (wrap)
    quoted.push_back('"');
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      quoted.append(2 * backslashes + 1, '\\');
    else
      quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Trailing backslashes are still pending here. Before the closing mark they are doubled, so that
  // `C:\my dir\` ends in two backslashes and the mark still closes the argument.
  if (wrap) {
    quoted.append(2 * backslashes, '\\');
    quoted.push_back('"');
  } else {
    quoted.append(backslashes, '\\');
  }
  return quoted;
}

std::string escape_msi_argument(std::string_view argument) {
  const std::string text = support::utf8::replace_invalid(argument);
  if (text.empty())
    return "\"\"\"\"";
  if (text.find_first_of(" \"") == std::string::npos)
    return text;
  std::string doubled;
  for (const char c : text) {
    if (c == '"')
      doubled += "\"\"\"\"";
    else
      doubled.push_back(c);
  }
  // The text is not empty at this point, so front() is valid. Only the first equals sign splits:
  // `-name=a b` becomes `-name=""a b""`, while `a b` becomes `""a b""`.
  const auto equals = doubled.find('=');
  if (doubled.front() == '-' && equals != std::string::npos)
    return doubled.substr(0, equals) + "=\"\"" + doubled.substr(equals + 1) + "\"\"";
  return "\"\"" + doubled + "\"\"";
}

std::string InstallerCommand::parameter_string() const {
  return join(parameters);
}

InstallerCommand build_installer_command(const InstallerCommandInput& input) {
  return input.kind == InstallerKind::Nsis ? nsis_command(input) : msi_command(input);
}

}  // namespace vantorelle::framework::updater

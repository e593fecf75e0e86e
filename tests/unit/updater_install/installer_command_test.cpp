// The installer command lines: argument quoting for NSIS and MSI, and the parameters by kind,
// install mode and restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/updater/install/installer_command.h"

namespace vantorelle::framework::updater {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// `argument` is the text the program should end up with, `quoted` the text that stands for it in
// the parameter string. Both are written as C++ literals, so half of the backslashes seen in the
// tables belong to C++.
struct QuoteCase {
  std::string argument;
  std::string quoted;
};

// An empty argument, a blank, a tab or a slash leads to wrapping; a line break or a lone quotation
// mark does not. Backslashes are doubled just where a quotation mark follows, and one more escapes
// that mark: one backslash before a quotation mark becomes 2 * 1 + 1 = 3. The closing mark counts
// too, so a wrapped argument ending in one backslash ends in two.
TEST(NsisArgumentQuoting, WrapsAndEscapesAsTheInstallerSplitsThem) {
  const std::vector<QuoteCase> cases = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"/flag", "\"/flag\""},
      {"a/b", "\"a/b\""},
      {"-x=y", "-x=y"},
      {"-x=y z", "\"-x=y z\""},
      {"C:\\dir\\file", "C:\\dir\\file"},
      {"trailing\\", "trailing\\"},
      {"trailing\\\\", "trailing\\\\"},
      {"with space\\", "\"with space\\\\\""},
      {"with space\\\\", "\"with space\\\\\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "a\\\"b"},
      {"a\\\"b", "a\\\\\\\"b"},
      {"a\\\\\"b", "a\\\\\\\\\\\"b"},
      {"\"", "\\\""},
      {"a\\b c", "\"a\\b c\""},
      {"new\nline", "new\nline"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quote_nsis_argument(c.argument), c.quoted) << c.argument;
}

// The result is placed inside the quoted LAUNCHAPPARGS value, where two quotation marks stand for
// one. Wrapping therefore adds two marks on each side, and a mark within the argument becomes
// four: a single quotation mark gives 2 + 4 + 2 = 8. Blanks, quotation marks and emptiness lead to
// wrapping; tabs and slashes do not.
TEST(MsiArgumentEscaping, DoublesQuotesAndWrapsValues) {
  // An argument that starts with a dash and has an equals sign is wrapped from behind the first
  // such sign, so -x=a=b c keeps "-x=" outside. Without the dash, or without the equals sign, the
  // whole argument is wrapped. A byte that is not valid UTF-8 becomes the three bytes of the
  // replacement character U+FFFD.
  const std::vector<QuoteCase> cases = {
      {"plain", "plain"},
      {"", "\"\"\"\""},
      {"two words", "\"\"two words\"\""},
      {"tab\tonly", "tab\tonly"},
      {"/flag", "/flag"},
      {"-x=y", "-x=y"},
      {"-x=y z", "-x=\"\"y z\"\""},
      {"-x=a=b c", "-x=\"\"a=b c\"\""},
      {"--name=\"v\"", "--name=\"\"\"\"\"\"v\"\"\"\"\"\""},
      {"x=y z", "\"\"x=y z\"\""},
      {"-flag value", "\"\"-flag value\"\""},
      {"a\"b", "\"\"a\"\"\"\"b\"\""},
      {"\"", "\"\"\"\"\"\"\"\""},
      {"C:\\dir\\file", "C:\\dir\\file"},
      {"C:\\with space\\file", "\"\"C:\\with space\\file\"\""},
      {"bad\xff", "bad\xef\xbf\xbd"},
      {"bad\xff space", "\"\"bad\xef\xbf\xbd space\"\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(escape_msi_argument(c.argument), c.quoted) << c.argument;
}

// The parameters are compared as a list, before they are joined, so one parameter with a blank in
// it cannot pass for two.
struct CommandCase {
  std::string name;
  InstallerCommandInput input;
  std::string program;
  std::vector<std::string> parameters;
};

// Takes the parts that vary between the cases and fixes the rest. The program's arguments go in
// unquoted, since quoting them is the job of build_installer_command.
InstallerCommandInput nsis(InstallMode mode, bool restart, std::vector<std::string> program_args,
                           std::vector<std::string> installer_args = {}) {
  InstallerCommandInput input;
  input.kind = InstallerKind::Nsis;
  input.installer = "/tmp/App-1.2.3-updater-AbC123/App-1.2.3-installer.exe";
  input.mode = mode;
  input.restart_after_install = restart;
  input.program_args = std::move(program_args);
  input.installer_args = std::move(installer_args);
  input.system_root = "C:\\Windows";  // no bearing on an NSIS installer
  return input;
}

// Starts from the NSIS input and replaces what differs, so both kinds are tested with the same
// mode, restart and argument handling.
InstallerCommandInput msi(InstallMode mode, bool restart, std::vector<std::string> program_args,
                          std::vector<std::string> installer_args = {}) {
  InstallerCommandInput input =
      nsis(mode, restart, std::move(program_args), std::move(installer_args));
  input.kind = InstallerKind::Msi;
  input.installer = "/tmp/App-1.2.3-updater-AbC123/App-1.2.3-installer.msi";
  // With no system root the program is expected as plain "msiexec.exe", left to the search path.
  input.system_root.reset();
  return input;
}

// The order is fixed: mode switch, "/UPDATE", then for a restart "/R" and "/ARGS" with the
// program's arguments, then the configured ones. Without a restart the program's arguments are
// dropped, as "a" is in "passive at exit". The configured arguments are passed as they stand:
// "/NCRC" stays bare although a program argument with a slash would be wrapped.
TEST(InstallerCommand, NsisByModeAndRestart) {
  const std::string exe = "/tmp/App-1.2.3-updater-AbC123/App-1.2.3-installer.exe";
  const std::vector<CommandCase> cases = {
      {"quiet at exit", nsis(InstallMode::Quiet, false, {}), exe, {"/S", "/UPDATE"}},
      {"quiet on request",
       nsis(InstallMode::Quiet, true, {}),
       exe,
       {"/S", "/UPDATE", "/R", "/ARGS"}},
      {"passive at exit", nsis(InstallMode::Passive, false, {"a"}), exe, {"/P", "/UPDATE"}},
      {"passive on request",
       nsis(InstallMode::Passive, true, {"a"}),
       exe,
       {"/P", "/UPDATE", "/R", "/ARGS", "a"}},
      {"basic UI at exit", nsis(InstallMode::BasicUi, false, {"a"}), exe, {"/UPDATE"}},
      {"basic UI on request",
       nsis(InstallMode::BasicUi, true, {"a"}),
       exe,
       {"/UPDATE", "/ARGS", "a"}},
      {"arguments quoted",
       nsis(InstallMode::Quiet, true, {"--from-test", "two words", ""}),
       exe,
       {"/S", "/UPDATE", "/R", "/ARGS", "--from-test", "\"two words\"", "\"\""}},
      {"installer arguments last",
       nsis(InstallMode::Quiet, true, {"x"}, {"/D=C:\\App", "/NCRC"}),
       exe,
       {"/S", "/UPDATE", "/R", "/ARGS", "x", "/D=C:\\App", "/NCRC"}},
      {"installer arguments at exit",
       nsis(InstallMode::Quiet, false, {"x"}, {"/NCRC"}),
       exe,
       {"/S", "/UPDATE", "/NCRC"}},
  };
  for (const auto& c : cases) {
    const auto command = build_installer_command(c.input);
    EXPECT_EQ(command.program, c.program) << c.name;
    EXPECT_THAT(command.parameters, ElementsAreArray(c.parameters)) << c.name;
  }
}

// Here the configured arguments come before the two properties, which appear just for a restart.
// LAUNCHAPPARGS is given even with no arguments, as an empty quoted value. In the last case it
// ends in three quotation marks: two from the escaped "y z" and one that closes the value.
TEST(InstallerCommand, MsiByModeAndRestart) {
  const std::string package = "/tmp/App-1.2.3-updater-AbC123/App-1.2.3-installer.msi";
  const std::vector<CommandCase> cases = {
      {"quiet at exit",
       msi(InstallMode::Quiet, false, {}),
       "msiexec.exe",
       {"/i", package, "/quiet", "/promptrestart"}},
      {"quiet on request",
       msi(InstallMode::Quiet, true, {}),
       "msiexec.exe",
       {"/i", package, "/quiet", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""}},
      {"passive",
       msi(InstallMode::Passive, false, {}),
       "msiexec.exe",
       {"/i", package, "/passive", "/promptrestart"}},
      {"basic UI",
       msi(InstallMode::BasicUi, true, {"a"}),
       "msiexec.exe",
       {"/i", package, "/qb+", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"a\""}},
      {"arguments escaped and joined",
       msi(InstallMode::Quiet, true, {"--from-test", "two words", "-x=y z"}, {"/norestart"}),
       "msiexec.exe",
       {"/i", package, "/quiet", "/promptrestart", "/norestart", "AUTOLAUNCHAPP=True",
        "LAUNCHAPPARGS=\"--from-test \"\"two words\"\" -x=\"\"y z\"\"\""}},
  };
  for (const auto& c : cases) {
    const auto command = build_installer_command(c.input);
    EXPECT_EQ(command.program, c.program) << c.name;
    EXPECT_THAT(command.parameters, ElementsAreArray(c.parameters)) << c.name;
  }
}

// The system folder is appended to whatever root is given, so Windows need not be on drive C or in
// a folder of the usual name.
TEST(InstallerCommand, MsiexecComesFromTheSystemRoot) {
  auto input = msi(InstallMode::Quiet, false, {});
  input.system_root = "D:\\WINNT";
  EXPECT_EQ(build_installer_command(input).program, "D:\\WINNT\\System32\\msiexec.exe");
}

// Joining adds no quoting of its own: the empty parameter leaves just two blanks in a row, and
// splitting would lose it. Parameters must therefore be quoted before they get here, as the last
// check shows for "two words".
TEST(InstallerCommand, ParametersAreJoinedWithSingleBlanks) {
  InstallerCommand command{"setup.exe", {"/S", "/UPDATE", "", "\"two words\""}};
  EXPECT_EQ(command.parameter_string(), "/S /UPDATE  \"two words\"");
  EXPECT_EQ(InstallerCommand{}.parameter_string(), "");
  const auto built = build_installer_command(nsis(InstallMode::Quiet, true, {"two words"}));
  EXPECT_EQ(built.parameter_string(), "/S /UPDATE /R /ARGS \"two words\"");
}

}  // namespace
}  // namespace vantorelle::framework::updater

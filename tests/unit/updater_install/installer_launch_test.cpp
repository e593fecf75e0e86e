// Opening an installer for real: the arguments it receives, what it inherits, and the Windows
// shell's codes and texts for what cannot start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/installer_launch.h"
#include "platform/posix/launch_result_codes.h"
#include "test_files.h"

namespace vantorelle::platform {
namespace {

using testing::read_file;
using testing::recording_script;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::wait_for_started_installer;

// Launches scripts through open_installer itself, with no installer code in between. `out` is the
// file a recording script writes, so its content shows the arguments after splitting.
class InstallerLaunch : public ::testing::Test {
 protected:
  // Opens `program` and, once it ran, gives what it recorded.
  std::string run(const std::filesystem::path& program, std::string_view parameters) {
    const int result = open_installer(program, parameters);
    EXPECT_EQ(result, kInstallerStarted) << installer_launch_error_message(result);
    // The check above lets the test go on after a failure. Leaving here avoids waiting for a child
    // and reading a file that may not exist.
    if (result != kInstallerStarted)
      return "not started";
    wait_for_started_installer();
    return read_file(out);
  }

  TempFolder folder;
  std::filesystem::path out = folder.path() / "argv";
};

TEST_F(InstallerLaunch, SplitsTheParametersIntoTheArgumentsTheInstallerGets) {
  const auto script = folder.write("setup.exe", recording_script(out), true);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"/S /UPDATE", "</S></UPDATE>"},
      {"/S /UPDATE /R /ARGS", "</S></UPDATE></R></ARGS>"},
      {"/S /UPDATE /R /ARGS \"two words\" \"\" a\\\"b \"c:\\dir\\\\\"",
       "</S></UPDATE></R></ARGS><two words><><a\"b><c:\\dir\\>"},
      {"  spaced\t\tout  ", "<spaced><out>"},
  };
  for (const auto& [parameters, received] : cases) {
    // Takes away the record of the previous case. Otherwise a script that did not run could pass
    // with old content.
    std::filesystem::remove(out);
    EXPECT_EQ(run(script, parameters), received) << parameters;
  }
}

// The script has no "#!" line, so the system refuses to execute it directly and it has to be
// handed to a shell. There "MZ=1" is a plain variable assignment, and the arguments must still
// arrive split.
TEST_F(InstallerLaunch, RunsAFileThatIsNoNativeExecutableThroughTheShell) {
  const auto script = folder.write("setup.exe", recording_script(out, "MZ=1"), true);
  EXPECT_EQ(run(script, "/S \"x y\""), "</S><x y>");
}

// The name has no slash, so it is looked up in PATH, where the test's own folder comes first.
TEST_F(InstallerLaunch, SearchesABareProgramNameInThePath) {
  folder.write("bin/fake-msiexec.exe", recording_script(out), true);
  ScopedEnvironment path("PATH", (folder.path() / "bin").string() + ":/usr/bin:/bin");
  EXPECT_EQ(run("fake-msiexec.exe", "/i x.msi"), "</i><x.msi>");
}

TEST_F(InstallerLaunch, StartsInItsOwnSessionWithoutTheShellsDescriptors) {
  const int kept = ::open(out.c_str(), O_WRONLY | O_CREAT, 0600);  // deliberately not close-on-exec
  ASSERT_GE(kept, 0);
  // The copy gets a fixed number the script can ask for. dup2 leaves close-on-exec off on it, so
  // it would be inherited unless the launch closes it.
  ASSERT_EQ(::dup2(kept, 57), 57);
  // The sixth field of /proc/<pid>/stat is the session number, which equals the process number
  // just for the leader of a session. The fields are split at blanks, so the script's name, which
  // is the second field, must not contain one.
  const auto probe = folder.write("probe",
                                  "#!/bin/sh\n"
                                  "if [ -e /dev/fd/57 ]; then d=inherited; else d=clean; fi\n"
                                  "set -- $(cat /proc/$$/stat)\n"
                                  "if [ \"$6\" = \"$$\" ]; then s=own; else s=shared; fi\n"
                                  "printf '%s %s' $d $s > '" +
                                      out.string() + ".probe'\n",
                                  true);
  // Does not go through run(), because the probe writes to a file of its own and not to `out`.
  EXPECT_EQ(open_installer(probe, ""), kInstallerStarted);
  wait_for_started_installer();
  ::close(57);
  ::close(kept);
  EXPECT_EQ(read_file(out.string() + ".probe"), "clean own");
}

// `code` follows the numbering of the Windows shell, while `message` is the text shown for it,
// with the system's own error number.
struct FailureCase {
  std::string name;
  std::filesystem::path program;
  int code;
  std::string message;
};

TEST_F(InstallerLaunch, MapsWhatCannotStartOntoTheShellsCodes) {
  const auto not_executable = folder.write("plain.exe", "#!/bin/sh\nexit 0\n", false);
  const auto not_a_folder = folder.write("file", "x");
  // The literal is split after \x7f because the E that follows would be read as another
  // hexadecimal digit. The length of 11 covers 1 + 3 + 3 + 4 bytes.
  const auto foreign = folder.write("foreign.exe",
                                    std::string("\x7f"
                                                "ELF\x02\x01\x01junk",
                                                11),
                                    true);
  // The foreign file is executable and starts like an ELF program, but its header is junk. The
  // result must be code 11: it may not fall back to the shell as the script starting with "MZ=1"
  // does.
  const std::vector<FailureCase> cases = {
      {"not executable", not_executable, 5, "Permission denied (os error 13)"},
      {"missing file", folder.path() / "missing.exe", 2, "No such file or directory (os error 2)"},
      {"missing bare name", "no-such-installer-anywhere.exe", 2,
       "No such file or directory (os error 2)"},
      {"through a file", not_a_folder / "setup.exe", 3, "Not a directory (os error 20)"},
      {"a folder", folder.path(), 5, "Permission denied (os error 13)"},
      {"foreign executable", foreign, 11, "Exec format error (os error 8)"},
  };
  for (const auto& c : cases) {
    const int result = open_installer(c.program, "/S /UPDATE");
    EXPECT_EQ(result, c.code) << c.name;
    EXPECT_EQ(installer_launch_error_message(result), c.message) << c.name;
  }
}

// Several codes share a text, such as 28 to 30. Those that stand for a system error show its
// number and not the code: code 8 is reported as os error 12. A code without a text, negative ones
// included, is named by its number.
TEST(InstallerLaunchMessages, FollowTheShellsCodes) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "the system is out of memory or resources"},
      {2, "No such file or directory (os error 2)"},
      {3, "Not a directory (os error 20)"},
      {5, "Permission denied (os error 13)"},
      {8, "Cannot allocate memory (os error 12)"},
      {11, "Exec format error (os error 8)"},
      {26, "a sharing violation occurred"},
      {27, "no application is associated with the installer"},
      {31, "no application is associated with the installer"},
      {28, "the DDE transaction failed"},
      {29, "the DDE transaction failed"},
      {30, "the DDE transaction failed"},
      {32, "the specified DLL was not found"},
      {1, "ShellExecuteW failed with code 1"},
      {4, "ShellExecuteW failed with code 4"},
      {25, "ShellExecuteW failed with code 25"},
      {-7, "ShellExecuteW failed with code -7"},
  };
  for (const auto& [code, message] : cases)
    EXPECT_EQ(installer_launch_error_message(code), message) << code;
}

// Several errors fall onto one code, so the text made from it may name another error: EPERM
// becomes 5, which reads as error 13. Running out of processes or descriptors gives 0, the code
// for missing resources, and so does EIO, which has no closer match here.
TEST(InstallerLaunchCodes, MapSystemErrorsOntoTheShellsCodes) {
  const std::vector<std::pair<int, int>> cases = {
      {ENOENT, 2},   {ENOTDIR, 3}, {ELOOP, 3},  {ENAMETOOLONG, 3}, {EACCES, 5},
      {EPERM, 5},    {ENOMEM, 8},  {E2BIG, 8},  {ENOEXEC, 11},     {ELIBBAD, 11},
      {ETXTBSY, 26}, {EAGAIN, 0},  {EMFILE, 0}, {ENFILE, 0},       {EIO, 0},
  };
  for (const auto& [error, code] : cases)
    EXPECT_EQ(posix::launch_result_code(error), code) << error;
}

}  // namespace
}  // namespace vantorelle::platform

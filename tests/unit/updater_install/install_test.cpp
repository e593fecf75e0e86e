// Installing a package for real with a stand-in process control: what is written where, what the
// script installer receives, the clean-up before the launch, and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fake_backend.h"
#include "framework/builder.h"
#include "framework/updater/install/install.h"
#include "framework/updater/install/zip_extraction.h"
#include "test_context.h"
#include "test_files.h"

namespace vantorelle::framework::updater {
namespace {

using testing::bytes_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::make_zip;
using ::testing::MatchesRegex;
using testing::read_file;
using testing::recording_script;
using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::wait_for_started_installer;

using Outcome = std::variant<int, std::string>;  // the exit code, or the error install gave

// Fixture for one install at a time. The constructor builds a program whose plugin records the
// clean-up and whose process control is a fake. A test then sets the arguments, the mode and the
// restart wish, calls install_package once or more, and looks at what the script wrote to `out`
// and at what is left in `temp`.
class Install : public ::testing::Test {
 protected:
  Install() {
    // TMPDIR already names this folder, because the members are set up before this body runs, but
    // the folder does not exist until now. Without it the installs would end in the "No such file
    // or directory" error that a later test provokes on purpose.
    std::filesystem::create_directory(temp);
    auto backend = std::make_unique<testing::FakeBackend>();
    // The fixture keeps its own share of the process control, so a test can still change `args`
    // after the builder has received it.
    process = std::make_shared<testing::FakeProcessControl>();
    process->args = {};
    Builder builder(std::move(backend), process);
    Plugin recorder;
    recorder.name = "recorder";
    // The clean-up must come after the installer was written and before it was opened.
    recorder.on_cleanup = [this] {
      // The script creates `out` by redirection as soon as it runs, even when it gets no
      // arguments. A missing file at this moment therefore shows that the script has not run yet.
      cleanups.push_back(std::filesystem::exists(out) ? "after launch" : "before launch");
    };
    builder.plugin(std::move(recorder));
    auto context = testing::test_context();
    context.package.name = "Test";
    auto built = builder.build(std::move(context));
    if (!built)
      throw std::runtime_error(built.message());
    app.emplace(std::move(*built));

    update.version = "1.2.3";
    // Quiet is the starting point for the tests: it brings "/S", and "/R" too when a restart is
    // wanted. A test that needs another mode overwrites it before installing.
    update.settings.windows.install_mode = InstallMode::Quiet;
  }

  // Installs `package`: the exit code the process ended with, or the error install gave.
  Outcome install_package(const std::vector<std::uint8_t>& package) {
    // A launched install does not come back: the fake process control throws where the real one
    // would end the process, and the exit code is taken from that exception. A plain return
    // without an error becomes a text of its own, which equals neither exit code 0 nor an expected
    // error, so the test fails.
    try {
      auto installed = install(app->handle(), update, package);
      if (installed)
        return std::string("returned without an error");
      return installed.message();
    } catch (const support::SimulatedProcessEnd& end) {
      // The installer runs as a separate child process. Reading `out` before it has ended could
      // find no file or half a file.
      wait_for_started_installer();
      return end.code;
    }
  }

  // The folders install made in the temporary folder.
  std::vector<std::filesystem::path> made_folders() const {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      folders.push_back(entry.path());
    return folders;
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no folder
  // it gives an empty path, so the caller's checks fail instead of reading the front of an empty
  // vector.
  std::filesystem::path only_folder() const {
    auto folders = made_folders();
    EXPECT_EQ(folders.size(), 1u);
    return folders.empty() ? std::filesystem::path() : folders.front();
  }

  // The order of these members matters: `temp` and `out` are built from `folder`, and `tmpdir`
  // from `temp`. Destruction runs the other way, so TMPDIR gets its old value back before the
  // folder goes.
  TempFolder folder;
  std::filesystem::path temp = folder.path() / "tmp";
  std::filesystem::path out = folder.path() / "argv";
  ScopedEnvironment tmpdir{"TMPDIR", temp.string()};
  // Without a system root the MSI command is the bare name msiexec.exe, which the tests supply or
  // hide through PATH.
  ScopedEnvironment system_root{"SYSTEMROOT", std::nullopt};
  std::shared_ptr<testing::FakeProcessControl> process;
  std::optional<App> app;
  AvailableUpdate update;
  // One entry for each clean-up that ran. An empty list means the install failed before it came to
  // the launch.
  std::vector<std::string> cleanups;
};

// With no restart wanted, "/R" and "/ARGS" are both left out, so the script records just the mode
// and the update switch.
TEST_F(Install, AtExitAnNsisInstallerGetsQuietAndUpdateOnly) {
  update.restart_after_install = false;
  EXPECT_EQ(install_package(bytes_of(recording_script(out, "MZ=1"))), Outcome(0));
  EXPECT_EQ(read_file(out), "</S></UPDATE>");
  EXPECT_THAT(cleanups, ElementsAre("before launch"));

  const auto made = only_folder();
  EXPECT_THAT(made.filename().string(), MatchesRegex("Test-1\\.2\\.3-updater-[A-Za-z0-9]{6}"));
  struct stat info;
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  // The mask keeps the nine permission bits. 0700 means that other users can neither list the
  // folder nor replace the installer in it before it is opened.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The installer file stays for the installer.
  EXPECT_EQ(read_file(made / "Test-1.2.3-installer.exe"), recording_script(out, "MZ=1"));
}

// "/ARGS" is passed although the program has no arguments of its own; nothing follows it here.
TEST_F(Install, OnRequestAnNsisInstallerIsAskedToRestartTheProgram) {
  update.restart_after_install = true;
  EXPECT_EQ(install_package(bytes_of(recording_script(out, "MZ=1"))), Outcome(0));
  EXPECT_EQ(read_file(out), "</S></UPDATE></R></ARGS>");
}

// The arguments go through quoting and splitting and must come out unchanged. The empty one
// travels as a pair of quotation marks and arrives as "<>", and a"b travels with a backslash
// before its quotation mark.
TEST_F(Install, PassesTheProgramsOwnArgumentsQuoted) {
  process->args = {"--from-test", "two words", "", "a\"b"};
  update.restart_after_install = true;
  EXPECT_EQ(install_package(bytes_of(recording_script(out, "MZ=1"))), Outcome(0));
  EXPECT_EQ(read_file(out), "</S></UPDATE></R></ARGS><--from-test><two words><><a\"b>");
}

// BasicUi has no mode switch and, even with a restart, no "/R". The configured arguments come
// last, after "/ARGS" and the program's arguments, of which there are none here.
TEST_F(Install, AddsTheConfiguredInstallerArgumentsByMode) {
  update.restart_after_install = true;
  update.settings.windows.install_mode = InstallMode::BasicUi;
  update.settings.windows.installer_args = {"/NCRC", "/D=C:\\Program"};
  EXPECT_EQ(install_package(bytes_of(recording_script(out, "MZ=1"))), Outcome(0));
  EXPECT_EQ(read_file(out), "</UPDATE></ARGS></NCRC></D=C:\\Program>");
}

// nested/other.exe comes earlier in the archive but lies in a folder and records nothing. The
// content of `out` thus proves that setup.exe at the top level was opened.
TEST_F(Install, OpensTheFirstInstallerOfAZipArchive) {
  process->args = {"two words"};
  update.restart_after_install = true;
  const auto archive = make_zip({{"docs/readme.txt", "read me"},
                                 {"nested/other.exe", "#!/bin/sh\nexit 0\n"},
                                 {"setup.exe", recording_script(out)}});
  EXPECT_EQ(install_package(archive), Outcome(0));
  EXPECT_EQ(read_file(out), "</S></UPDATE></R></ARGS><two words>");
  const auto made = only_folder();
  EXPECT_THAT(made.filename().string(), MatchesRegex("Test-1\\.2\\.3-updater-[A-Za-z0-9]{6}"));
  // The whole archive is unpacked into the made folder, not just the installer, and the archive
  // itself is not saved under the installer's name.
  EXPECT_EQ(read_file(made / "docs/readme.txt"), "read me");
  EXPECT_FALSE(std::filesystem::exists(made / "Test-1.2.3-installer.exe"));
}

TEST_F(Install, HandsAnMsiPackageToMsiexec) {
  // A stand-in msiexec.exe, found on the search path as the Windows shell would find it.
  folder.write("bin/msiexec.exe", recording_script(out), true);
  ScopedEnvironment path("PATH", (folder.path() / "bin").string());
  process->args = {"--from-test", "two words"};
  update.restart_after_install = true;
  // The first eight bytes are what marks an MSI package. The two zeros after them show that
  // further bytes do not matter and that zeros reach the file intact.
  std::vector<std::uint8_t> package = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0};
  EXPECT_EQ(install_package(package), Outcome(0));
  const auto msi = only_folder() / "Test-1.2.3-installer.msi";
  EXPECT_EQ(read_file(msi), std::string(package.begin(), package.end()));
  // On the command line the last parameter holds ""two words"" inside a quoted value. Splitting
  // turns each doubled quotation mark into a single one, which leaves the value ready to be split
  // once more.
  EXPECT_EQ(read_file(out), "</i><" + msi.string() +
                                "></quiet></promptrestart><AUTOLAUNCHAPP=True>"
                                "<LAUNCHAPPARGS=--from-test \"two words\">");
}

// The kind is told from the bytes before a folder is made, so a refused package leaves no trace
// and the plugins are not asked to clean up.
TEST_F(Install, RefusesAPackageOfAnotherKindBeforeWritingAnything) {
  EXPECT_EQ(install_package(bytes_of("a text file, correctly signed")),
            Outcome("invalid updater binary format"));
  EXPECT_THAT(made_folders(), IsEmpty());
  EXPECT_THAT(cleanups, IsEmpty());
}

TEST_F(Install, FailsForArchivesWithoutAnInstallerOrThatCannotBeExtracted) {
  // In order: an installer inside a folder does not count; an entry may not leave the target
  // folder; an entry may not be a symbolic link; and the last package has the zip signature, so it
  // passes the kind check and fails when the archive is opened.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {make_zip({{"readme.txt", "x"}, {"nested/setup.exe", "x"}}),
       "binary for the current target not found in the archive"},
      {make_zip({{"../setup.exe", recording_script(out)}}), kArchiveEntryOutside},
      {make_zip({{"setup.exe", "/bin/true", true}}), kArchiveSymbolicLink},
      {{0x50, 0x4B, 0x03, 0x04, 1, 2, 3}, "Not a zip archive"},
  };
  for (const auto& [archive, message] : cases)
    EXPECT_EQ(install_package(archive), Outcome(message));
  EXPECT_FALSE(std::filesystem::exists(temp.parent_path() / "setup.exe"));
  EXPECT_THAT(cleanups, IsEmpty());
}

// The clean-up has already run when the launch fails, so plugins must expect the program to go on
// after it. The written file is removed while its folder stays, now empty.
TEST_F(Install, RemovesTheWrittenFileWhenTheLaunchFails) {
  ScopedEnvironment path("PATH", (folder.path() / "empty").string());  // no msiexec.exe anywhere
  std::vector<std::uint8_t> package = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  EXPECT_EQ(install_package(package), Outcome("No such file or directory (os error 2)"));
  // The clean-up ran: the installer was about to be opened.
  EXPECT_THAT(cleanups, ElementsAre("before launch"));
  const auto made = only_folder();
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_TRUE(std::filesystem::is_empty(made));
}

TEST_F(Install, FailsWithTheSystemsTextWhenTheTemporaryFolderCannotBeUsed) {
  const auto file = folder.write("not-a-folder", "x");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {file.string(), "Not a directory (os error 20)"},
      {(folder.path() / "missing").string(), "No such file or directory (os error 2)"},
  };
  for (const auto& [tmp, message] : cases) {
    // Hides the fixture's TMPDIR for one turn of the loop and puts it back afterwards, so the
    // cases do not affect each other. A missing temporary folder is reported, not created.
    ScopedEnvironment tmpdir_here("TMPDIR", tmp);
    EXPECT_EQ(install_package(bytes_of(recording_script(out, "MZ=1"))), Outcome(message)) << tmp;
  }
  EXPECT_THAT(cleanups, IsEmpty());
}

TEST_F(Install, FailsWhenTheTemporaryFolderIsNotWritable) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders";
  // Replaces the permissions with read and enter for the owner (0500), so making the install
  // folder inside fails with error 13.
  std::filesystem::permissions(
      temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(install_package(bytes_of(recording_script(out, "MZ=1"))),
            Outcome("Permission denied (os error 13)"));
  EXPECT_THAT(cleanups, IsEmpty());
}

}  // namespace
}  // namespace vantorelle::framework::updater

/*
 * Checks where a program name is looked for and which files count as programs. Fresh folders play
 * the executable's own folder, two PATH entries and the current directory; tests place small
 * scripts in them and compare the path that comes back. The places are passed in as a value, so
 * the real PATH matters only to the last test, which reads it from the process. Tests that change
 * the current directory restore it before they check the result.
 */
#include "platform/program_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace vantorelle::platform {
namespace {

using ::vantorelle::testing::TempFolder;

constexpr const char* kScript = "#!/bin/sh\nexit 0\n";

// Three folders to search and a fourth that stands for the current directory.
struct SearchFolders {
  TempFolder executable, first, second, current;

  // The extra text is appended as it is, so it must begin with ":"; otherwise it would become part
  // of the second folder's name.
  ProgramSearchPlaces places(const std::string& extra_path_entries = "") const {
    return ProgramSearchPlaces{executable.path(), first.path().string() + ":" +
                                                      second.path().string() + extra_path_entries};
  }
};

// Turns path and error into one string, so a single comparison covers both; "error: " keeps a
// message from passing for a path.
std::string found(const std::string& name, const ProgramSearchPlaces& places) {
  auto result = find_program(name, places);
  return result.ok() ? result->string() : "error: " + result.message();
}

TEST(FindProgram, ExecutableFolderFirstThenPathInOrder) {
  SearchFolders folders;
  folders.executable.write("both", kScript, true);
  folders.first.write("both", kScript, true);
  folders.first.write("first-and-second", kScript, true);
  folders.second.write("first-and-second", kScript, true);
  folders.second.write("second-only", kScript, true);

  const auto places = folders.places();
  EXPECT_EQ(found("both", places), (folders.executable.path() / "both").string());
  EXPECT_EQ(found("first-and-second", places),
            (folders.first.path() / "first-and-second").string());
  EXPECT_EQ(found("second-only", places), (folders.second.path() / "second-only").string());
  EXPECT_EQ(found("nowhere", places), "error: program not found");

  auto without_executable_folder = places;
  // With no executable folder the search starts at PATH, so "both" now comes from the first
  // folder.
  without_executable_folder.executable_folder.reset();
  EXPECT_EQ(found("both", without_executable_folder), (folders.first.path() / "both").string());
}

// The name exists in all three places, and the first two must be passed over: a folder, then a
// file without execute permission. The link is followed to judge it, but the path returned is the
// link's own, not that of "real-tool".
TEST(FindProgram, OnlyRunnableFilesCount) {
  SearchFolders folders;
  std::filesystem::create_directory(folders.executable.path() / "tool");  // a folder
  folders.first.write("tool", kScript, false);                       // not executable
  const auto real = folders.second.write("real-tool", kScript, true);
  std::filesystem::create_symlink(real, folders.second.path() / "tool");  // a link to a program
  EXPECT_EQ(found("tool", folders.places()), (folders.second.path() / "tool").string());
}

TEST(FindProgram, NeverSearchesTheCurrentDirectoryOrRelativeEntries) {
  SearchFolders folders;
  folders.current.write("here", kScript, true);
  // Gives the entries "bin" and "./bin" something to find if they were searched from the current
  // directory.
  folders.current.write("bin/here", kScript, true);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folders.current.path());
  // An empty entry and "." both mean the current directory to POSIX shells.
  const auto places = folders.places("::.:bin:./bin");
  const auto result = found("here", places);
  std::filesystem::current_path(previous);
  EXPECT_EQ(result, "error: program not found");

  auto relative_executable_folder = places;
  // The rule against relative places holds for the executable folder too, not just for PATH
  // entries.
  relative_executable_folder.executable_folder = ".";
  std::filesystem::current_path(folders.current.path());
  const auto relative_result = found("here", relative_executable_folder);
  std::filesystem::current_path(previous);
  EXPECT_EQ(relative_result, "error: program not found");
}

// A slash switches the search off: "./missing" comes back though no such file was made, and
// "sub/tool" is not looked up in the first folder, where it does exist. Whether the file can run
// is left to the launch. An empty name has no slash and is not found.
TEST(FindProgram, NamesWithASlashAreUsedAsGiven) {
  SearchFolders folders;
  folders.first.write("sub/tool", kScript, true);
  const auto places = folders.places();
  EXPECT_EQ(found("./missing", places), "./missing");
  EXPECT_EQ(found("sub/tool", places), "sub/tool");
  EXPECT_EQ(found("/bin/sh", places), "/bin/sh");
  EXPECT_EQ(found("", places), "error: program not found");
}

TEST(FindProgram, PlacesOfThisProcess) {
  // Copied into a string because the pointer from getenv may no longer hold the old value after
  // setenv.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/one:relative:/two", 1);
  const auto places = search_places_of_this_process();
  ::setenv("PATH", saved.c_str(), 1);
  // The variable is passed on unfiltered, relative entry included; dropping such entries is the
  // search's work.
  EXPECT_EQ(places.path_variable, "/one:relative:/two");
  ASSERT_TRUE(places.executable_folder.has_value());
  // The running test must lie in a folder that holds a file of this name, so renaming or moving
  // the test binary breaks this check.
  EXPECT_TRUE(std::filesystem::exists(*places.executable_folder / "platform_process_test"));
}

}  // namespace
}  // namespace vantorelle::platform

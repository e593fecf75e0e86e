/*
 * Checks how the per-user folder for runtime files is chosen. The XDG value is taken when it is an
 * absolute path to an existing private folder of the effective user; otherwise the choice falls to
 * a folder named after the user id under a given parent. That fallback is created when missing,
 * and an unsuitable one is an error because no further choice remains. Both inputs are passed as
 * arguments, so the tests leave the environment alone.
 */
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "temp_folder.h"

namespace vantorelle::platform {
namespace {

using ::vantorelle::testing::TempFolder;

// The effective user id keeps users who share a parent folder apart: id 1000 gives
// vantorelle-1000.
std::string fallback_name() {
  return "vantorelle-" + std::to_string(::geteuid());
}

uid_t nobody_uid() {
  const passwd* entry = ::getpwnam("nobody");
  // chown takes any numeric id, so the tests that give a folder away can run without an account of
  // this name.
  return entry != nullptr ? entry->pw_uid : 65534;
}

TEST(RuntimeDirTest, TakesXdgRuntimeDirOnlyWhenAbsolutePrivateAndOwned) {
  TempFolder root;
  auto good = root / "good";
  auto open = root / "open";
  // The mode a new folder gets depends on the umask, so both modes are set explicitly afterwards.
  std::filesystem::create_directory(good);
  std::filesystem::create_directory(open);
  ::chmod(good.c_str(), 0700);
  ::chmod(open.c_str(), 0755);
  auto parent = root / "fallback-parent";
  std::filesystem::create_directory(parent);

  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    bool takes_xdg;
  };
  const Case cases[] = {
      {"private and owned", good.string(), true},
      {"unset", std::nullopt, false},
      {"empty", std::string(), false},
      {"relative", "relative/folder", false},
      {"missing", (root / "missing").string(), false},
      {"mode 0755", open.string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = user_runtime_dir({c.xdg, parent});
    ASSERT_TRUE(dir.ok()) << dir.message();
    // An unusable XDG value is passed over without an error. The cases share one parent, so the
    // later ones find the fallback that an earlier one made.
    EXPECT_EQ(*dir, c.takes_xdg ? good : parent / fallback_name());
  }
}

TEST(RuntimeDirTest, RefusesXdgRuntimeDirOfAnotherUser) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give a folder away";
  TempFolder root;
  auto theirs = root / "theirs";
  std::filesystem::create_directory(theirs);
  ::chmod(theirs.c_str(), 0700);
  // A group of -1 leaves the group as it is. The mode is still 0700, so the owner is the one thing
  // wrong with the folder.
  ASSERT_EQ(::chown(theirs.c_str(), nobody_uid(), static_cast<gid_t>(-1)), 0);
  auto dir = user_runtime_dir({theirs.string(), root.path()});
  ASSERT_TRUE(dir.ok()) << dir.message();
  EXPECT_EQ(*dir, root / fallback_name());
}

TEST(RuntimeDirTest, MakesThePrivateFallbackWithMode0700) {
  TempFolder root;
  auto dir = user_runtime_dir({std::nullopt, root.path()});
  ASSERT_TRUE(dir.ok()) << dir.message();
  struct stat info {};
  ASSERT_EQ(::lstat(dir->c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask 07777 takes in the set-id and sticky bits too, so none of those may be set either.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());

  // A second start finds it and takes it as it is.
  auto again = user_runtime_dir({std::nullopt, root.path()});
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(*again, *dir);
}

TEST(RuntimeDirTest, RefusesAFallbackThatIsNotPrivate) {
  struct Case {
    const char* name;
    void (*plant)(const std::filesystem::path& place, const std::filesystem::path& root);
  };
  const Case cases[] = {
      {"symbolic link to a private folder",
       [](const std::filesystem::path& place, const std::filesystem::path& root) {
         // The target is private and owned by the user, so being reached through a link is the one
         // ground for refusal.
         auto target = root / "elsewhere";
         std::filesystem::create_directory(target);
         ::chmod(target.c_str(), 0700);
         std::filesystem::create_directory_symlink(target, place);
       }},
      {"mode 0755",
       [](const std::filesystem::path& place, const std::filesystem::path&) {
         std::filesystem::create_directory(place);
         ::chmod(place.c_str(), 0755);
       }},
      {"a regular file",
       [](const std::filesystem::path& place, const std::filesystem::path&) {
         std::ofstream(place) << "not a folder";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own root, because the planted entry occupies the fallback name.
    TempFolder root;
    c.plant(root / fallback_name(), root.path());
    EXPECT_FALSE(user_runtime_dir({std::nullopt, root.path()}).ok());
  }
}

TEST(RuntimeDirTest, RefusesAFallbackOwnedByAnotherUser) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give a folder away";
  TempFolder root;
  auto place = root / fallback_name();
  std::filesystem::create_directory(place);
  ::chmod(place.c_str(), 0700);
  ASSERT_EQ(::chown(place.c_str(), nobody_uid(), static_cast<gid_t>(-1)), 0);
  EXPECT_FALSE(user_runtime_dir({std::nullopt, root.path()}).ok());
}

}  // namespace
}  // namespace vantorelle::platform

/*
 * Checks that a lock file has one holder at a time, within a process as well as between processes.
 * A refusal is a normal outcome and an unusable path is an error, and attempt() keeps the two
 * apart for the tests. They end a hold by release, by destruction or by killing the holder, and
 * then try the path again to see that it is free.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_folder.h"

extern char** environ;

namespace vantorelle::platform {
namespace {

using ::vantorelle::testing::TempFolder;
using Outcome = InstanceLockAttempt::Outcome;

// Without keep, an acquired lock ends with the local result on return, so the call merely probes
// whether the path is free. An error is recorded as a failure and then given as HeldElsewhere.
Outcome attempt(const std::filesystem::path& path, InstanceLock* keep = nullptr) {
  auto tried = try_acquire_instance_lock(path);
  EXPECT_TRUE(tried.ok()) << (tried.ok() ? "" : tried.message());
  if (!tried.ok())
    return Outcome::HeldElsewhere;
  EXPECT_EQ(tried->lock.held(), tried->outcome == Outcome::Acquired);
  Outcome outcome = tried->outcome;
  if (keep != nullptr)
    *keep = std::move(tried->lock);
  return outcome;
}

TEST(InstanceLockTest, OneHolderAtATimeUntilReleased) {
  TempFolder folder;
  auto path = folder / "com.example-sim";
  InstanceLock first;
  EXPECT_EQ(attempt(path, &first), Outcome::Acquired);
  // This attempt comes from the same process, where a lock owned by the process as a whole, such
  // as a classic fcntl record lock, would not refuse it.
  EXPECT_EQ(attempt(path), Outcome::HeldElsewhere);
  first.release();
  EXPECT_FALSE(first.held());
  EXPECT_EQ(attempt(path), Outcome::Acquired);

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(InstanceLockTest, MovingKeepsTheLockAndDestroyingReleasesIt) {
  TempFolder folder;
  auto path = folder / "com.example-sim";
  {
    InstanceLock moved;
    ASSERT_EQ(attempt(path, &moved), Outcome::Acquired);
    InstanceLock target = std::move(moved);
    // The moved-from lock is read on purpose: it must have let go of the hold, leaving target as
    // the one that releases at the end of the block.
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(target.held());
    EXPECT_EQ(attempt(path), Outcome::HeldElsewhere);
  }
  EXPECT_EQ(attempt(path), Outcome::Acquired);
}

TEST(InstanceLockTest, DiesWithAKilledHolder) {
  TempFolder folder;
  auto path = folder / "com.example-sim";
  // The pipe tells the parent when the child has made its attempt, so the parent does not try the
  // path too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto tried = try_acquire_instance_lock(path);
    char byte = tried.ok() && tried->outcome == Outcome::Acquired ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its own write end, so a child that died early gives 0 here and not an
  // endless wait.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(attempt(path), Outcome::HeldElsewhere);

  ::kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting for the child makes sure that it is gone, and its
  // descriptors with it, before the path is tried.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(attempt(path), Outcome::Acquired);
}

TEST(InstanceLockTest, AStartedProgramDoesNotInheritIt) {
  TempFolder folder;
  auto path = folder / "com.example-sim";
  InstanceLock held;
  ASSERT_EQ(attempt(path, &held), Outcome::Acquired);
  const char* argv[] = {"/bin/sleep", "30", nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // The started program is still asleep at this point, so a lock that had passed into it could
  // keep the path held.
  held.release();
  EXPECT_EQ(attempt(path), Outcome::Acquired);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(InstanceLockTest, FailsWhereNoLockFileCanBe) {
  TempFolder folder;
  auto target = folder / "target";
  std::filesystem::create_symlink(target, folder / "link-sim");
  // The link points to a file that does not exist. Following it would create that file, which the
  // last check rules out.
  const std::filesystem::path places[] = {folder / "missing" / "x-sim", folder / "link-sim"};
  for (const auto& place : places) {
    SCOPED_TRACE(place.string());
    EXPECT_FALSE(try_acquire_instance_lock(place).ok());
  }
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace vantorelle::platform

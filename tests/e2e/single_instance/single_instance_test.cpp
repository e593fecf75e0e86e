// Two real copies of the program under Xvfb with a window manager: a second start hands over to the
// running copy, which brings its window "main" forward, and ends with exit code 0.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "commands.h"
#include "program_run.h"
#include "x_session.h"

namespace vantorelle::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both names are looked up inside the runtime folder, so two copies meet only when they share that
// folder.
constexpr const char* lock_name = "com.kestrimo.vantorelle-sim";
constexpr const char* socket_name = "com.kestrimo.vantorelle-sic";

std::string the_program() {
  return build_dir() + "/vantorelle";
}

// A runtime folder of the test's own (mode 0700), standing in for one login session.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700. If it
    // fails, path_ stays empty.
    std::string pattern = "/tmp/si-e2e-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~RuntimeFolder() {
    // The overload taking an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Looks every 50 ms and once more after the deadline, so a condition that became true during the
// last sleep still counts, and a limit of zero still gives one look.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition())
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The service processes (the development core script run by Node.js) whose parent is `pid`.
int services_of(pid_t pid) {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr)
    return 0;
  while (dirent* entry = ::readdir(proc)) {
    std::string name = entry->d_name;
    // Only entries made up entirely of digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // A process that has ended since the listing reads as an empty string, finds no parenthesis
    // and is skipped.
    std::string stat = read_file("/proc/" + name + "/stat");
    // The command name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so the last one marks its end. From "412 (node) S 400 ..." the text left to
    // parse is "S 400 ...", giving state S and parent 400.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    // A zombie has ended and is only waiting to be reaped, so it does not count as a running
    // service.
    if (parent != pid || state == 'Z')
      continue;
    if (read_file("/proc/" + name + "/cmdline").find("vantorelle.cjs") != std::string::npos) {
      ++count;
    }
  }
  ::closedir(proc);
  return count;
}

// Connects to the socket at `path` and keeps the connection open; -1 when nothing listens there.
int connect_and_hold(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the last byte is left alone, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor and closes it.
  return fd;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { become_subreaper(); }

  ProgramRun start(const RuntimeFolder& folder, std::vector<std::string> args = {},
                   std::string working_directory = {}) {
    // The program's path goes in front because ProgramRun executes the first argument.
    args.insert(args.begin(), the_program());
    return ProgramRun({std::move(args),
                       {{"DISPLAY", x.display()}, {"XDG_RUNTIME_DIR", folder.path().string()}},
                       {},
                       std::move(working_directory)});
  }

  // The managed top-level windows of `pid`, as X window ids.
  std::vector<long> windows_of(pid_t pid) {
    std::vector<long> ids;
    // The member function hides the free one of the same name, hence the qualified call. The ids
    // come as hexadecimal text and are turned into numbers so they can be compared with what
    // xdotool prints.
    for (const auto& id : testing::windows_of(x, pid))
      ids.push_back(std::stol(id, nullptr, 16));
    return ids;
  }

  // Gives a window only when there is exactly one: none within 15 seconds and more than one at the
  // first successful look both give nothing.
  std::optional<long> the_window_of(pid_t pid) {
    std::vector<long> ids;
    // The condition stores each look in ids, so the list checked below is the one that ended the
    // wait.
    wait_until([&] { return !(ids = windows_of(pid)).empty(); }, 15s);
    if (ids.size() != 1)
      return std::nullopt;
    return ids[0];
  }

  bool minimised(long id) {
    auto state = run_command({"xprop", "-id", std::to_string(id), "_NET_WM_STATE"},
                             {{"DISPLAY", x.display()}});
    // Window managers set this state on minimised windows.
    return state.output.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
  }

  std::optional<long> active_window() {
    auto active = run_command({"xdotool", "getactivewindow"}, {{"DISPLAY", x.display()}});
    // Having no active window is a normal answer here, for instance while the focus is changing,
    // and callers simply look again.
    if (active.exit_code != 0 || active.output.empty())
      return std::nullopt;
    // xdotool prints the id in decimal, so no base is given.
    return std::stol(active.output);
  }

  XSession x;
  RuntimeFolder runtime;
};

TEST_F(SingleInstanceTest, ASecondStartRestoresTheMinimisedWindowMakesItActiveAndEndsWithZero) {
  ProgramRun first = start(runtime);
  auto window = the_window_of(first.pid());
  ASSERT_TRUE(window) << first.standard_error();
  // The service is waited for first, so that the count of one at the end shows that the second
  // start added none.
  ASSERT_TRUE(wait_until([&] { return services_of(first.pid()) == 1; }, 15s));

  run_command({"xdotool", "windowminimize", "--sync", std::to_string(*window)},
              {{"DISPLAY", x.display()}});
  ASSERT_TRUE(wait_until([&] { return minimised(*window); }, 5s));

  // With arguments and from another folder: both are handed over and change nothing else.
  ProgramRun second = start(runtime, {"--some-option", "two words"}, "/");
  // Well inside the second the search alone would take when no copy answered.
  EXPECT_EQ(second.wait_for_exit(1500ms), 0) << second.standard_error();
  // Once the exit code is known this returns at once. If the short wait above failed, it tells a
  // slow hand-over from one that does not end at all.
  EXPECT_TRUE(second.wait_for_exit(10s).has_value());

  // An empty active_window() compares unequal to any id, so it just means another look.
  EXPECT_TRUE(wait_until([&] { return !minimised(*window) && active_window() == *window; }, 5s))
      << "minimised: " << minimised(*window) << ", active: " << active_window().value_or(0);
  EXPECT_EQ(windows_of(first.pid()).size(), 1u);
  EXPECT_TRUE(windows_of(second.pid()).empty());
  EXPECT_EQ(services_of(first.pid()), 1);
  EXPECT_TRUE(first.running());
  EXPECT_EQ(second.standard_error(), "");
}

TEST_F(SingleInstanceTest, ASecondStartWithoutADisplayStillHandsOverAndEndsWithZero) {
  ProgramRun first = start(runtime);
  auto window = the_window_of(first.pid());
  ASSERT_TRUE(window) << first.standard_error();
  // DISPLAY is removed from the inherited environment, so the hand-over has to work through the
  // runtime folder alone.
  ProgramRun second(
      {{the_program()}, {{"XDG_RUNTIME_DIR", runtime.path().string()}}, {"DISPLAY"}, {}});
  EXPECT_EQ(second.wait_for_exit(10s), 0) << second.standard_error();
  EXPECT_TRUE(first.running());
}

TEST_F(SingleInstanceTest, WithTheLockHeldAndNoSocketAStartGivesUpAfterAboutASecond) {
  std::string lock_path = (runtime.path() / lock_name).string();
  // A flock belongs to the open file description, so the program's own open of the same file
  // conflicts with this one. O_CLOEXEC keeps this descriptor out of the program.
  int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  auto started = Clock::now();
  ProgramRun second = start(runtime);
  bool showed_a_window = false;
  // Windows are looked for while the program runs, because one shown briefly would be gone by the
  // time it has ended.
  while (second.running() && Clock::now() - started < 20s) {
    showed_a_window = showed_a_window || !windows_of(second.pid()).empty();
    std::this_thread::sleep_for(20ms);
  }
  auto took = Clock::now() - started;
  // The program has normally been reaped by the loop, so a zero limit is enough; if it is still
  // running, the empty result fails the comparison.
  EXPECT_EQ(second.wait_for_exit(0ms), 0) << second.standard_error();
  // Forty looks, each followed by a 25 ms wait.
  EXPECT_GE(took, 1000ms);
  EXPECT_FALSE(showed_a_window);
  EXPECT_EQ(services_of(second.pid()), 0);
  ::close(lock);
}

TEST_F(SingleInstanceTest, AfterAKilledCopyTheNextStartIsTheFirstAndServesTheOneAfter) {
  {
    ProgramRun killed = start(runtime);
    ASSERT_TRUE(the_window_of(killed.pid())) << killed.standard_error();
    // SIGKILL gives the program no chance to clean up, and kill() waits for its end, so the kernel
    // has released the lock before the next start.
    killed.kill();
  }
  // The socket file outlives the killed copy; the lock does not.
  EXPECT_TRUE(std::filesystem::exists(runtime.path() / socket_name));

  ProgramRun next = start(runtime);
  auto window = the_window_of(next.pid());
  ASSERT_TRUE(window) << next.standard_error();
  // The leftover socket file must not get in the way: this start has to reach the copy that is
  // running now.
  ProgramRun after = start(runtime);
  EXPECT_EQ(after.wait_for_exit(1500ms), 0) << after.standard_error();
  EXPECT_TRUE(after.wait_for_exit(10s).has_value());
  EXPECT_EQ(windows_of(next.pid()).size(), 1u);
  EXPECT_TRUE(next.running());
}

TEST_F(SingleInstanceTest, PeersThatSendNothingOrHalfAMessageDelayNeitherTheWindowNorASecondStart) {
  ProgramRun first = start(runtime);
  // In before the window exists: the socket is there from the building of the application on.
  int silent = -1;
  // The connection is tried again until the socket is listening, and the successful descriptor is
  // kept in silent.
  ASSERT_TRUE(wait_until(
      [&] { return (silent = connect_and_hold(runtime.path() / socket_name)) >= 0; }, 15s));
  int half = connect_and_hold(runtime.path() / socket_name);
  ASSERT_GE(half, 0);
  const char header_start[] = {0x07, 0x06};  // two bytes of a twelve-byte header
  // MSG_NOSIGNAL turns a closed peer into an error result; otherwise SIGPIPE could end the test
  // process.
  ASSERT_EQ(::send(half, header_start, sizeof header_start, MSG_NOSIGNAL), 2);

  auto window = the_window_of(first.pid());
  ASSERT_TRUE(window) << first.standard_error();
  run_command({"xdotool", "windowminimize", "--sync", std::to_string(*window)},
              {{"DISPLAY", x.display()}});
  ASSERT_TRUE(wait_until([&] { return minimised(*window); }, 5s));

  // Both idle connections are still open here, so the running copy has to answer this start beside
  // them.
  ProgramRun second = start(runtime);
  EXPECT_EQ(second.wait_for_exit(1500ms), 0) << second.standard_error();
  EXPECT_TRUE(wait_until([&] { return !minimised(*window); }, 5s));
  ::close(silent);
  ::close(half);
}

TEST_F(SingleInstanceTest, CopiesWithDifferentRuntimeFoldersEachRunAsTheFirst) {
  // Declared before the programs, so its folder is removed only after they have been stopped.
  RuntimeFolder other_session;
  ProgramRun one = start(runtime);
  ProgramRun other = start(other_session);
  EXPECT_TRUE(the_window_of(one.pid())) << one.standard_error();
  EXPECT_TRUE(the_window_of(other.pid())) << other.standard_error();
  EXPECT_TRUE(one.running());
  EXPECT_TRUE(other.running());
}

TEST_F(SingleInstanceTest, ClosingTheWindowRemovesTheSocketAndFreesTheLock) {
  ProgramRun first = start(runtime);
  auto window = the_window_of(first.pid());
  ASSERT_TRUE(window) << first.standard_error();
  ASSERT_TRUE(std::filesystem::exists(runtime.path() / socket_name));
  run_command({"wmctrl", "-i", "-c", std::to_string(*window)}, {{"DISPLAY", x.display()}});
  EXPECT_EQ(first.wait_for_exit(20s), 0) << first.standard_error();
  EXPECT_FALSE(std::filesystem::exists(runtime.path() / socket_name));

  std::string lock_path = (runtime.path() / lock_name).string();
  // There is no O_CREAT here: the lock file is expected to remain after the exit, and only the
  // lock on it to be free.
  int lock = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // With LOCK_NB a lock that is still held fails at once instead of blocking the test.
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ::close(lock);
}

}  // namespace
}  // namespace vantorelle::testing

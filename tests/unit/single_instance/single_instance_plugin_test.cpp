/*
 * Runs simulated copies of the program inside one process and checks how they settle which of them
 * goes on. The copy that gets the lock listens on a socket in the same runtime folder and passes
 * second starts to a callback from its main loop. A copy that finds the lock held sends its
 * directory and arguments over that socket and ends with code 0 before later plug-ins are set up,
 * even when nobody answers. A copy that cannot have a lock file at all goes on alone. Tests often
 * play the other side themselves through the platform's lock and socket calls.
 */
#include "framework/single_instance/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "fake_backend.h"
#include "framework/builder.h"
#include "lib/second_instance.h"
#include "platform/instance_lock.h"
#include "socket_helpers.h"
#include "support/core/fault.h"
#include "temp_folder.h"
#include "test_context.h"
#include "watching_backend.h"

namespace vantorelle::framework {
namespace {

using namespace std::string_literals;
using testing::FakeProcessControl;
using testing::RawClient;
using ::vantorelle::testing::TempFolder;
using testing::WatchingBackend;

// test_context()'s identifier.
constexpr const char* lock_name = "org.example.test-sim";
// Written out and not taken from instance_names(), so a copy that used other names would miss the
// locks and sockets set up here.
constexpr const char* socket_name = "org.example.test-sic";
constexpr const char* greeting = "org.example.test-siw";

// One call of the second-start callback as Copy recorded it. In a table of expected values
// on_main_thread keeps its default and is not compared.
struct SecondStartSeen {
  std::string cwd;
  std::vector<std::string> args;
  bool on_main_thread = false;
};

// One simulated process of the program: a builder with the plug-in first and a stand-in for the
// plug-ins after it.
class Copy {
 public:
  Copy(const std::filesystem::path& runtime_dir, SingleInstanceOptions options = {})
      : backend_(new WatchingBackend), process_(std::make_shared<FakeProcessControl>()) {
    // The folder and the sleep are always replaced, while the other hooks are filled in only where
    // the test left them empty. The replaced sleep notes the pause and returns at once, so forty
    // waits take no real time.
    options.runtime_dir = runtime_dir;
    options.sleep = [this](std::chrono::milliseconds pause) { sleeps.push_back(pause); };
    if (!options.warn)
      options.warn = [this](const std::string& text) { warnings.push_back(text); };
    if (!options.working_directory)
      options.working_directory = [] { return "/from/here"s; };
    if (!options.command_line) {
      options.command_line = [] { return std::vector<std::string>{"/opt/v/app", "--arg"}; };
    }
    // Ownership of the backend passes to the builder here; backend_ stays behind as a plain
    // pointer for looking at it.
    builder_.emplace(std::unique_ptr<Backend>(backend_), process_);
    builder_->plugin(make_single_instance_plugin(
        [this](const ApplicationHandle& handle, std::vector<std::string> args, std::string cwd) {
          seen.push_back({std::move(cwd), std::move(args), handle.on_main_thread()});
          // Looked up at the time of the call, so a test can set it after constructing the copy.
          if (on_second_start)
            on_second_start(handle);
        },
        std::move(options)));
    // Registered second, so whether its setup ran shows if the start got past the single-instance
    // plug-in. Its clean-up writes to the log even when that setup never ran.
    Plugin later;
    later.name = "later";
    later.setup = [this](const ApplicationHandle&) {
      later_initialised = true;
      return support::Result<void>();
    };
    later.on_cleanup = [this] { backend_->log.push_back("later cleans up"); };
    builder_->plugin(std::move(later));
  }

  // The framework's watch keeps the application alive; dropping it lets the application go.
  ~Copy() { backend_->watches.clear(); }
  // The callbacks above hold this object's address, so it must stay where it was built.
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  // Builds the application; gives the exit code when the process ended inside.
  std::optional<int> build() {
    // The simulated process end unwinds out of the builder as an exception and becomes the exit
    // code. An empty result also follows a failed build, which has been recorded by then and
    // leaves app_ empty.
    try {
      auto built = builder_->build(testing::test_context());
      EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.message());
      if (built.ok())
        app_.emplace(std::move(*built));
      return std::nullopt;
    } catch (const support::SimulatedProcessEnd& end) {
      return end.code;
    }
  }

  // Runs the event loop with `steps`, then the exit sequence; gives the exit code.
  int run(std::vector<std::function<void()>> steps) {
    // Needs a build() that produced an application, since app_ is used without a check.
    backend_->steps = std::move(steps);
    try {
      app_->run({});
    } catch (const support::SimulatedProcessEnd& end) {
      return end.code;
    }
  }

  // Turns the main loop until `client` has finished on its own thread.
  void serve_while(const std::function<void()>& client) {
    // The client blocks while it waits for the greeting and the answer, and those come only when
    // the main loop turns. So the client gets a thread of its own and the calling thread plays the
    // main loop. An ASSERT that fails inside the client leaves just the client, so done is still
    // set and the loop ends.
    std::atomic<bool> done{false};
    std::thread peer([&] {
      client();
      done = true;
    });
    while (!done)
      backend_->turn(5);
    peer.join();
  }

  // Runs the exit clean-up without ending the simulated process, so a test can look at what it
  // left in the folder.
  void cleanup() { app_->handle().cleanup_before_exit(); }

  WatchingBackend& backend() { return *backend_; }

  std::vector<SecondStartSeen> seen;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<std::string> warnings;
  std::function<void(const ApplicationHandle&)> on_second_start;
  bool later_initialised = false;

 private:
  WatchingBackend* backend_;  // owned by the application
  std::shared_ptr<FakeProcessControl> process_;
  std::optional<Builder> builder_;
  // Declared last and therefore destroyed first, while the lists and the backend pointer that the
  // callbacks use still exist.
  std::optional<App> app_;
};

// Plays the lock side of a running copy. The result has to be kept in a variable, because a
// discarded lock is released at once.
platform::InstanceLock hold_lock(const std::filesystem::path& path) {
  auto attempt = platform::try_acquire_instance_lock(path);
  EXPECT_TRUE(attempt.ok() && attempt->outcome == platform::InstanceLockAttempt::Outcome::Acquired);
  return attempt.ok() ? std::move(attempt->lock) : platform::InstanceLock();
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

TEST(SingleInstancePluginTest, TheFirstCopyGoesOnAndServesTheSocketFromTheMainLoop) {
  TempFolder dir;
  Copy first(dir.path());
  EXPECT_EQ(first.build(), std::nullopt);
  EXPECT_TRUE(first.later_initialised);
  // One watch means that the main loop is told of the socket; the copies that end or go on alone
  // have none.
  ASSERT_EQ(first.backend().watches.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / socket_name));

  std::optional<std::uint64_t> answer;
  // The exchange runs on the client's thread, yet the callback must be reported on the main thread
  // further down.
  first.serve_while([&] {
    auto connection = platform::connect_handover(dir / socket_name);
    ASSERT_TRUE(connection.ok() && connection->has_value());
    auto got = (*connection)
                   ->exchange(greeting, {1543, "/w\0/bin/prog\0--x"s},
                              std::chrono::milliseconds(testing::test_wait_ms));
    ASSERT_TRUE(got.ok()) << got.message();
    answer = *got;
  });
  EXPECT_EQ(answer, 1u);
  ASSERT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(first.seen[0].cwd, "/w");
  EXPECT_EQ(first.seen[0].args, (std::vector<std::string>{"/bin/prog", "--x"}));
  EXPECT_TRUE(first.seen[0].on_main_thread);
}

TEST(SingleInstancePluginTest, TheRunningCopyTakesEachKindOnTheWire) {
  TempFolder dir;
  Copy first(dir.path());
  ASSERT_EQ(first.build(), std::nullopt);
  struct Case {
    const char* name;
    std::uint64_t kind;
    std::string payload;
    std::optional<SecondStartSeen> expected;
  };
  const Case cases[] = {
      {"1543 with NULs", 1543, "/d\0a\0b"s, SecondStartSeen{"/d", {"a", "b"}}},
      {"1543 without NUL", 1543, "/d", SecondStartSeen{"/d", {}}},
      {"1543 empty", 1543, "", SecondStartSeen{"", {}}},
      {"1542", 1542, "/d|a\0rest"s, SecondStartSeen{"/d", {"a"}}},
      {"1543 invalid UTF-8", 1543, "\xFF", SecondStartSeen{"\xEF\xBF\xBD", {}}},
      {"another kind", 4242, "/d\0a"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One running copy serves all the cases in turn, so the record is emptied before each.
    first.seen.clear();
    std::string answer;
    first.serve_while([&] {
      RawClient client(dir / socket_name);
      // The greeting is followed by a newline, hence one byte more than the name.
      client.read(std::string(greeting).size() + 1);
      client.send(platform::encode_handover_message({c.kind, c.payload}));
      answer = client.read(8);
    });
    // The answer is the same for a kind that carries no start: the sender learns that the message
    // arrived, not that the callback ran.
    EXPECT_EQ(answer, testing::le_bytes(1, 8));
    if (!c.expected) {
      EXPECT_TRUE(first.seen.empty());
      continue;
    }
    ASSERT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(first.seen[0].cwd, c.expected->cwd);
    EXPECT_EQ(first.seen[0].args, c.expected->args);
  }
}

TEST(SingleInstancePluginTest, ASecondCopyHandsOverItsStartAndEndsBeforeLaterPlugins) {
  TempFolder dir;
  // The test stands in for the running copy: it holds the lock and serves the socket before the
  // second copy is built.
  auto lock = hold_lock(dir / lock_name);
  auto server = platform::HandoverServer::listen(dir / socket_name, greeting);
  ASSERT_TRUE(server.ok());
  testing::ServingThread running(std::move(*server));

  Copy second(dir.path());
  EXPECT_EQ(second.build(), 0);
  EXPECT_FALSE(second.later_initialised);
  // The socket is there at the first look, so no wait is needed and nothing is warned about.
  EXPECT_TRUE(second.sleeps.empty());
  EXPECT_TRUE(second.warnings.empty());
  // The exit clean-up ran; no window, no watch.
  EXPECT_TRUE(contains(second.backend().log, "later cleans up"));
  EXPECT_TRUE(contains(second.backend().log, "hide all"));
  EXPECT_FALSE(contains(second.backend().log, "create main"));
  EXPECT_TRUE(second.backend().watches.empty());

  auto messages = running.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, 1543u);
  // These are the directory and the command line that Copy supplies by default, in the
  // NUL-separated form.
  EXPECT_EQ(messages[0].payload, "/from/here\0/opt/v/app\0--arg"s);
}

TEST(SingleInstancePluginTest, ASecondCopyLooksFortyTimesThenEndsWithZero) {
  struct Case {
    const char* name;
    bool stale_socket;
  };
  // Nothing at the path and a file that refuses connections must be treated alike. In both the
  // lock is held but nobody can be reached yet, so the copy keeps looking.
  for (const Case c : {Case{"no socket file", false}, Case{"a stale socket file", true}}) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    auto lock = hold_lock(dir / lock_name);
    if (c.stale_socket) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, (dir / socket_name).c_str(), sizeof address.sun_path - 1);
      // The bound file outlives the descriptor closed below, which leaves a path that refuses
      // connections.
      ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ::close(fd);
    }
    Copy second(dir.path());
    EXPECT_EQ(second.build(), 0);
    // A wait follows every look, the fortieth too.
    EXPECT_EQ(second.sleeps,
              std::vector<std::chrono::milliseconds>(40, std::chrono::milliseconds(25)));
    // Forty waits of 25 ms are one second in all. Giving up produces a single warning, not one for
    // each look.
    EXPECT_EQ(second.warnings.size(), 1u);
    EXPECT_FALSE(second.later_initialised);
    EXPECT_TRUE(contains(second.backend().log, "later cleans up"));
  }
}

TEST(SingleInstancePluginTest, ARunningCopyThatNeverAnswersCostsOneTimeLimitAndNoRetry) {
  TempFolder dir;
  auto lock = hold_lock(dir / lock_name);
  // Listening, but its loop never serves: the kernel takes the connection, nobody answers.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (dir / socket_name).c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // From here a connect succeeds although nothing will ever accept it while the copy runs.
  ASSERT_EQ(::listen(fd, 4), 0);

  SingleInstanceOptions options;
  options.exchange_limit = std::chrono::milliseconds(20);
  Copy second(dir.path(), options);
  EXPECT_EQ(second.build(), 0);
  // Waiting and looking again is for a socket that cannot be reached. Once connected, the copy
  // spends the exchange limit a single time and then gives up.
  EXPECT_TRUE(second.sleeps.empty());
  ASSERT_EQ(second.warnings.size(), 1u);
  // The warning has to name the limit that was really in force, here the 20 ms set above.
  EXPECT_NE(second.warnings[0].find("20 ms"), std::string::npos) << second.warnings[0];
  // Exactly one connection was made.
  int first = ::accept(fd, nullptr, nullptr);
  // The listening socket is non-blocking, so with the queue empty this fails at once where a
  // blocking one would wait forever.
  int again = ::accept(fd, nullptr, nullptr);
  EXPECT_GE(first, 0);
  EXPECT_LT(again, 0);
  ::close(first);
  ::close(fd);
}

TEST(SingleInstancePluginTest, CleanUpRemovesTheSocketAndFreesTheLockForTheNextCopy) {
  TempFolder dir;
  Copy first(dir.path());
  ASSERT_EQ(first.build(), std::nullopt);
  // The first copy is still alive after this, so the socket and the lock must be given up by the
  // clean-up itself and not by destruction.
  first.cleanup();
  EXPECT_FALSE(std::filesystem::exists(dir / socket_name));
  auto attempt = platform::try_acquire_instance_lock(dir / lock_name);
  ASSERT_TRUE(attempt.ok());
  EXPECT_EQ(attempt->outcome, platform::InstanceLockAttempt::Outcome::Acquired);
  // The test holds the lock after probing it and must let go, or the restarted copy would find it
  // taken.
  attempt->lock.release();
  // The main loop's next turn stops watching.
  first.backend().turn(0);
  // Clean-up alone does not end the watch; it takes one more turn of the loop.
  EXPECT_TRUE(first.backend().watches.empty());

  // What a restart starts is a first copy.
  Copy restarted(dir.path());
  EXPECT_EQ(restarted.build(), std::nullopt);
  EXPECT_EQ(restarted.backend().watches.size(), 1u);
}

TEST(SingleInstancePluginTest, CopiesWithDifferentRuntimeFoldersDoNotMeet) {
  TempFolder one;
  TempFolder other;
  // Both copies use the same identifier and so the same file names. The folder is all that
  // separates them.
  Copy first(one.path());
  Copy second(other.path());
  EXPECT_EQ(first.build(), std::nullopt);
  EXPECT_EQ(second.build(), std::nullopt);
  EXPECT_EQ(first.backend().watches.size(), 1u);
  EXPECT_EQ(second.backend().watches.size(), 1u);
}

TEST(SingleInstancePluginTest, WithoutALockToTakeTheCopyGoesOnAlone) {
  TempFolder dir;
  // The folder does not exist, so no lock file can be made there. That is an error and not a held
  // lock, and the copy starts without a socket after one warning.
  Copy alone(dir / "missing");
  EXPECT_EQ(alone.build(), std::nullopt);
  EXPECT_TRUE(alone.later_initialised);
  EXPECT_TRUE(alone.backend().watches.empty());
  EXPECT_EQ(alone.warnings.size(), 1u);
}

TEST(SingleInstancePluginTest, ASecondStartBringsTheMainWindowForward) {
  TempFolder dir;
  Copy first(dir.path());
  // The callback is joined to the real window code, so the message is followed from the socket to
  // the window calls.
  first.on_second_start = [](const ApplicationHandle& handle) {
    shell::on_second_instance(handle, {"ignored"}, "/ignored");
  };
  ASSERT_EQ(first.build(), std::nullopt);
  std::vector<std::string> log_at_start;
  int code = first.run({[&] {
    // Taken inside the loop, after start-up has written its entries, so that what follows belongs
    // to the handover and the exit.
    log_at_start = first.backend().log;
    first.serve_while([&] {
      RawClient client(dir / socket_name);
      client.read(std::string(greeting).size() + 1);
      client.send(platform::encode_handover_message({1543, "/w\0/bin/x"s}));
      // Waiting for the answer keeps the client, and with it the turning loop, going until the
      // server has dealt with the message.
      client.read(8);
    });
  }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(first.seen.size(), 1u);
  const auto& log = first.backend().log;
  std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(log_at_start.size()),
                                 log.end());
  // The exit sequence adds entries of its own, so the first three are compared and the rest is
  // ignored.
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

}  // namespace
}  // namespace vantorelle::framework

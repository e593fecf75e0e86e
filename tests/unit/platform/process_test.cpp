/*
 * Starts real child processes and checks what they receive, how they end and how failures are
 * worded. Most children are this same binary: an environment variable set around the launch
 * selects a behaviour, and the child reports back through its output streams or its exit status.
 * Reading a stream to its end doubles as waiting for the child to let go of it. Environment and
 * current directory belong to the whole process, so tests change them only for a while and put
 * them back. The remaining tests launch scripts and unusable files, or wait on processes that are
 * not children.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/line_reader.h"
#include "platform/self.h"
#include "platform/signals.h"
#include "process_test_child.h"
#include "temp_folder.h"

namespace vantorelle::platform {
namespace {

using testing::kChildModeVariable;
using ::vantorelle::testing::TempFolder;

// Sets an environment variable for the lifetime of the object (children inherit it).
class ScopedVariable {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the old value is
  // copied before setenv replaces it.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  // Empty when the variable was not set before, which the destructor restores by unsetting it; a
  // variable set to "" is kept as an empty string instead.
  std::optional<std::string> old_;
};

std::filesystem::path this_test_binary() {
  auto path = executable_path();
  EXPECT_TRUE(path.ok());
  return path.ok() ? *path : std::filesystem::path();
}

// This binary started as the child `mode`.
LaunchedProcess launch_child(const std::string& mode,
                             const std::vector<std::string>& arguments = {}) {
  // Must stay set until launch_process has returned. It is restored when this function ends, so
  // programs started later do not inherit the mode.
  ScopedVariable child_mode(kChildModeVariable, mode);
  auto launched = launch_process(this_test_binary(), arguments);
  if (!launched.ok())
    ADD_FAILURE() << "launch failed: " << launched.message();
  return launched.ok() ? std::move(*launched) : LaunchedProcess{};
}

// Takes the end over and closes it on return. It returns only when every holder of the other end
// has closed it, so a child that waits for input must have its input closed or be ended first.
std::vector<std::string> read_lines(PipeEnd end) {
  LineReader reader(std::move(end));
  std::vector<std::string> lines;
  while (auto line = reader.next())
    lines.push_back(line->bytes);
  return lines;
}

std::map<std::string, std::string> read_facts(PipeEnd end) {
  std::map<std::string, std::string> facts;
  for (const auto& line : read_lines(std::move(end))) {
    // Splits at the first "=", so a value such as a path may contain more of them.
    const auto equals = line.find('=');
    facts[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return facts;
}

TEST(LaunchProcess, ArgumentsAndStreamsRoundTrip) {
  const std::vector<std::string> arguments = {
      "app",          "--port", "0", "", "two words", "tab\there", "quote \" and \\ backslash",
      "h\xC3\xA9llo", "-x"};
  auto child = launch_child("echo", arguments);
  ASSERT_TRUE(write_line(child.stdin_write, "first").ok());
  ASSERT_TRUE(write_line(child.stdin_write, "second").ok());
  // The echo child copies input until it ends; without this reset the reading below would never
  // finish.
  child.stdin_write.reset();

  // Mirrors the child's first line: every argument followed by a NUL, so the empty argument shows
  // up as a lone NUL and cannot vanish unnoticed.
  std::string expected_arguments;
  for (const auto& argument : arguments)
    expected_arguments += argument + '\0';
  EXPECT_EQ(read_lines(std::move(child.stdout_read)),
            (std::vector<std::string>{expected_arguments, "in: first", "in: second"}));
  // Read after the output has ended. That is no deadlock, because the child writes one short line
  // here, which fits into the pipe without a reader.
  EXPECT_EQ(read_lines(std::move(child.stderr_read)), std::vector<std::string>{"to stderr"});
  EXPECT_EQ(describe_wait_outcome(child.process.wait()), "exit code 0");
}

TEST(LaunchProcess, ChildGetsItsOwnSessionAndNothingButItsStreams) {
  ignore_sigpipe();  // as the shell does; the child must not inherit it
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // A number below 3 would be hidden among the child's own streams, and the check for "0,1,2"
  // would prove nothing.
  ASSERT_GE(leaked, 3);
  TempFolder cwd;
  const auto previous = std::filesystem::current_path();
  // The child takes over the directory that is current at launch. The old one is put back straight
  // after it, before any assertion can leave the test early.
  std::filesystem::current_path(cwd.path());
  ScopedVariable value("VANTORELLE_TEST_VALUE", "inherited value");
  auto child = launch_child("facts");
  std::filesystem::current_path(previous);
  ::close(leaked);

  for (const PipeEnd* end : {&child.stdin_write, &child.stdout_read, &child.stderr_read}) {
    EXPECT_GT(end->native_handle(), 2);
    EXPECT_TRUE(::fcntl(end->native_handle(), F_GETFD) & FD_CLOEXEC) << "shell ends are cloexec";
  }
  auto facts = read_facts(std::move(child.stdout_read));
  EXPECT_EQ(facts["pid"], std::to_string(child.process.id()));
  // A process that starts a new session leads both the session and a new group, so all three
  // numbers are the same.
  EXPECT_EQ(facts["pgid"], facts["pid"]) << "a process group of its own";
  EXPECT_EQ(facts["sid"], facts["pid"]) << "a session of its own, without a terminal";
  EXPECT_NE(facts["pgid"], std::to_string(::getpgid(0)));
  // getcwd gives a path with links resolved, so the expected path is resolved too; the temporary
  // folder may lie behind a link.
  EXPECT_EQ(facts["cwd"], std::filesystem::canonical(cwd.path()).string());
  EXPECT_EQ(facts["value"], "inherited value");
  EXPECT_EQ(facts["fds"], "0,1,2");
  EXPECT_EQ(facts["streams"], "pipe,pipe,pipe");
  EXPECT_EQ(facts["sigpipe"], "default");
  EXPECT_EQ(describe_wait_outcome(child.process.wait()), "exit code 0");
}

TEST(LaunchProcess, ExitCodes) {
  // 255 is the largest code that fits the eight bits a normal exit passes on.
  for (const char* code : {"0", "7", "255"}) {
    ScopedVariable exit_code("VANTORELLE_TEST_EXIT_CODE", code);
    auto child = launch_child("exit");
    EXPECT_EQ(describe_wait_outcome(child.process.wait()), std::string("exit code ") + code);
  }
  auto child = launch_child("sigterm");
  const auto outcome = child.process.wait();
  ASSERT_TRUE(outcome.ok());
  // A death by signal is shown as 128 plus its number, here 128 + 15 = 143, with the signal kept
  // beside it.
  EXPECT_EQ(outcome->code, 128u + SIGTERM);
  EXPECT_EQ(outcome->signal, SIGTERM);
  EXPECT_EQ(describe_wait_outcome(outcome), "exit code 143 (signal 15)");
}

TEST(LaunchProcess, TerminatedProcessShowsExitCode1) {
  auto child = launch_child("hold");
  // The child is blocked reading its input, which this test keeps open, so it cannot end by itself
  // before the kill.
  ASSERT_TRUE(child.process.terminate().ok());
  const auto outcome = child.process.wait();
  // A process ended by terminate() shows code 1 rather than 128 + 9 = 137, and the text leaves the
  // signal out although the status still holds SIGKILL.
  EXPECT_EQ(describe_wait_outcome(outcome), "exit code 1");
  EXPECT_EQ(outcome->signal, SIGKILL);
  // Its output ends with it, though the shell still holds the child's input.
  EXPECT_TRUE(read_lines(std::move(child.stdout_read)).empty());
  EXPECT_TRUE(child.process.terminate().ok()) << "already waited for: nothing to do";
  EXPECT_EQ(describe_wait_outcome(child.process.wait()), "exit code 1") << "same status again";
}

TEST(LaunchProcess, TerminatingAnEndedProcessIsSuccess) {
  auto child = launch_child("hold");
  child.stdin_write.reset();
  EXPECT_TRUE(read_lines(std::move(child.stdout_read)).empty());  // it has ended (a zombie now)
  // Wait for the end of its error stream too, so the process is surely gone.
  EXPECT_TRUE(read_lines(std::move(child.stderr_read)).empty());
  // The child has finished but nobody has waited for it, so its exit status is still due.
  // Terminating now must succeed and must not turn that 0 into 1.
  EXPECT_TRUE(child.process.terminate().ok());
  EXPECT_EQ(describe_wait_outcome(child.process.wait()), "exit code 0");
}

TEST(LaunchProcess, FailuresAreReportedByTheLaunch) {
  TempFolder folder;
  const auto data = folder.write("data", "not a program", false);
  const auto no_interpreter = folder.write("broken", "#!/nonexistent/interpreter\n", true);
  struct Case {
    std::filesystem::path program;
    std::string message;
  };
  // Four cases carry the system's error from starting the file. The script exists, but its missing
  // interpreter gives the same "No such file" as a missing program, and a folder is refused like a
  // file without execute permission. The bare name fails already in the search, so its text has no
  // error number.
  const Case cases[] = {
      {"/nonexistent/program", "No such file or directory (os error 2)"},
      {data, "Permission denied (os error 13)"},
      {no_interpreter, "No such file or directory (os error 2)"},
      {folder.path(), "Permission denied (os error 13)"},
      {"vantorelle-no-such-program", "program not found"},
  };
  for (const auto& c : cases) {
    auto launched = launch_process(c.program, {});
    ASSERT_FALSE(launched.ok()) << c.program;
    EXPECT_EQ(launched.message(), c.message) << c.program;
  }
}

TEST(LaunchProcess, BareNamesAreSearchedButNotInTheCurrentDirectory) {
  TempFolder on_path;
  TempFolder current;
  on_path.write("vantorelle-test-tool", "#!/bin/sh\necho \"found $1\"\n", true);
  current.write("vantorelle-test-here", "#!/bin/sh\necho here\n", true);
  // The two empty entries and "." come before the folder with the tool, so the search has to pass
  // over them and go on.
  ScopedVariable path("PATH", "::.:" + on_path.path().string() + ":/usr/bin:/bin");

  auto launched = launch_process("vantorelle-test-tool", {"it"});
  ASSERT_TRUE(launched.ok()) << launched.message();
  EXPECT_EQ(read_lines(std::move(launched->stdout_read)), std::vector<std::string>{"found it"});
  EXPECT_EQ(describe_wait_outcome(launched->process.wait()), "exit code 0");

  const auto previous = std::filesystem::current_path();
  // PATH still holds the empty entries and "." at this point, and the script lies right here; a
  // search that honoured them would find it.
  std::filesystem::current_path(current.path());
  auto from_current = launch_process("vantorelle-test-here", {});
  std::filesystem::current_path(previous);
  ASSERT_FALSE(from_current.ok());
  EXPECT_EQ(from_current.message(), "program not found");

  // The executable's folder comes first; here it is given explicitly.
  auto from_folder = launch_process("vantorelle-test-here", {},
                                    ProgramSearchPlaces{current.path(), "/usr/bin:/bin"});
  ASSERT_TRUE(from_folder.ok()) << from_folder.message();
  EXPECT_EQ(read_lines(std::move(from_folder->stdout_read)), std::vector<std::string>{"here"});
  EXPECT_EQ(describe_wait_outcome(from_folder->process.wait()), "exit code 0");
}

TEST(WaitOutcome, FailuresAndMissingProcesses) {
  // Waiting for a process that is not a child fails with ECHILD, number 10 on Linux.
  Process not_ours(1);  // init is nobody's child here; only waited for, never signalled
  EXPECT_EQ(describe_wait_outcome(not_ours.wait()),
            "wait failed: No child processes (os error 10)");
  // Holds no process at all, so both waiting and terminating report an error instead of acting on
  // some process number.
  Process none;
  EXPECT_EQ(describe_wait_outcome(none.wait()), "wait failed: no process");
  EXPECT_FALSE(none.terminate().ok());
  EXPECT_EQ(describe_wait_outcome(support::Error{"boom"}), "wait failed: boom");
  EXPECT_EQ(describe_wait_outcome(ExitStatus{1, SIGKILL}), "exit code 1");
}

}  // namespace
}  // namespace vantorelle::platform

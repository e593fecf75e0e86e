#pragma once
// One run of a program under test: started with its own environment, its standard output and error
// collected, waited for with a limit.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantorelle::testing {

class ProgramRun {
 public:
  struct Options {
    std::vector<std::string> argv;                   // program first
    std::map<std::string, std::string> environment;  // set on top of the test's own
    std::vector<std::string> unset;                  // removed from the environment
    std::string working_directory;                   // empty: the test's own
  };

  explicit ProgramRun(Options options);
  ~ProgramRun();  // kills the program if it still runs
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code once the program has ended, or nothing after `limit`. A signal death is 128 + N.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  bool running();
  void kill();
  std::string standard_error() const;
  std::string standard_output() const;
  // Waits until standard error holds `text`.
  bool wait_for_stderr(const std::string& text, std::chrono::milliseconds limit) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string stdout_path_;
  std::string stderr_path_;
};

// Makes this test process the reaper of its orphaned descendants, so a test can see children that a
// program left behind.
void become_subreaper();
// The processes whose parent is this test process, with their command names, apart from `except`.
std::vector<std::string> child_processes(const std::vector<pid_t>& except = {});
// Waits (up to `limit`) until `child_processes(except)` is empty; gives what is left.
std::vector<std::string> wait_for_no_children(const std::vector<pid_t>& except,
                                              std::chrono::milliseconds limit);

// The folder of the build's executables (the build tree's root), from the test's own location.
std::string build_dir();
std::string source_dir();

}  // namespace vantorelle::testing

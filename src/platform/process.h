#pragma once
// Child processes with piped standard streams: launch, terminate, wait.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/pipe.h"
#include "platform/program_search.h"
#include "support/core/result.h"

namespace vantorelle::platform {

/// How a process ended. `code` is what a Windows parent would see: the exit status for a normal
/// exit; 1 for SIGKILL (the shell's terminate(), like TerminateProcess with exit code 1); 128 plus
/// the signal number for any other signal, the shells' convention. `signal` names the signal when
/// one ended it.
struct ExitStatus {
  unsigned code = 0;
  std::optional<int> signal;
};

/// "exit code N", with " (signal S)" added for a signal other than SIGKILL; or, for a failed
/// wait, "wait failed: " and the system's text.
std::string describe_wait_outcome(const support::Result<ExitStatus>& outcome);

/// A started child process. Dropping it neither terminates nor waits for the process. A Process is
/// used by one thread at a time (hand it over by moving it).
class Process {
 public:
  Process() = default;
  explicit Process(int id) : id_(id) {}
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() = default;

  /// The process id.
  int id() const { return id_; }

  /// Kills the process with SIGKILL. A process that has already ended, or was already waited for,
  /// counts as terminated: success.
  support::Result<void> terminate();

  /// Waits, without a time limit, until the process has ended, and gives how. Once it has
  /// succeeded, later calls give the same status again.
  support::Result<ExitStatus> wait();

 private:
  int id_ = -1;
  std::optional<ExitStatus> status_;  // set once the process has been waited for
};

/// A launched process and the shell's ends of its three standard streams.
struct LaunchedProcess {
  Process process;
  PipeEnd stdin_write;  // the child's standard input
  PipeEnd stdout_read;  // the child's standard output
  PipeEnd stderr_read;  // the child's standard error
};

/// Starts `program` with `arguments` (after the program's own name, which is `program` as given).
/// A bare name is found by find_program in `places`; one with a slash is used as given. The child
/// gets a new session (so a process group of its own and no controlling terminal: no terminal
/// signals reach it), the three pipes as its standard streams and no other descriptor of the
/// shell's; signal dispositions and the signal mask are reset to their defaults (the shell ignores
/// SIGPIPE, the child should not inherit that). Working directory and environment are the shell's.
/// Every shell-side pipe end is close-on-exec. Fails with "program not found" or with the system's
/// text for the failure, exec failures in the child included.
support::Result<LaunchedProcess> launch_process(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const ProgramSearchPlaces& places);

/// The same, searching the places of this process.
support::Result<LaunchedProcess> launch_process(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments);

}  // namespace vantorelle::platform

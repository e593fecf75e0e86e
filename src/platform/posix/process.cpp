#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/errno_text.h"

extern char** environ;

namespace vantorelle::platform {
namespace {

// Keeps pipe ends off descriptors 0 to 2 (free when the shell was started with a standard stream
// closed), so that putting the child's ends onto 0, 1 and 2 never overwrites one of them.
support::Result<void> move_above_standard_streams(PipeEnd& end) {
  if (end.native_handle() > 2)
    return {};
  const int moved = ::fcntl(end.native_handle(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0)
    return support::Error{posix::errno_text(errno)};
  end = PipeEnd(moved);
  return {};
}

support::Result<Pipe> create_spawn_pipe() {
  auto pipe = create_pipe();
  if (!pipe)
    return pipe;
  for (PipeEnd* end : {&pipe->read_end, &pipe->write_end}) {
    if (auto moved = move_above_standard_streams(*end); !moved)
      return moved.error();
  }
  return pipe;
}

// The spawn attributes and file actions, destroyed with this object.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int configure(int child_stdin, int child_stdout, int child_stderr) {
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    int rc = 0;
    // A session of its own: its own process group and no controlling terminal.
    if ((rc = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSIGMASK)) != 0 ||
        (rc = ::posix_spawnattr_setsigdefault(&attributes_, &all)) != 0 ||
        (rc = ::posix_spawnattr_setsigmask(&attributes_, &none)) != 0 ||
        (rc = ::posix_spawn_file_actions_adddup2(&actions_, child_stdin, 0)) != 0 ||
        (rc = ::posix_spawn_file_actions_adddup2(&actions_, child_stdout, 1)) != 0 ||
        (rc = ::posix_spawn_file_actions_adddup2(&actions_, child_stderr, 2)) != 0 ||
        // Whatever else the shell has open, close-on-exec or not, stays with the shell.
        (rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) != 0)
      return rc;
    return 0;
  }

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

ExitStatus exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status))
    return ExitStatus{static_cast<unsigned>(WEXITSTATUS(wait_status)), std::nullopt};
  const int signal = WTERMSIG(wait_status);
  // SIGKILL is how the shell terminates a process; it reads as Windows' TerminateProcess with 1.
  if (signal == SIGKILL)
    return ExitStatus{1, signal};
  return ExitStatus{128u + static_cast<unsigned>(signal), signal};
}

}  // namespace

std::string describe_wait_outcome(const support::Result<ExitStatus>& outcome) {
  if (!outcome)
    return "wait failed: " + outcome.message();
  std::string text = "exit code " + std::to_string(outcome->code);
  if (outcome->signal && *outcome->signal != SIGKILL)
    text += " (signal " + std::to_string(*outcome->signal) + ")";
  return text;
}

Process::Process(Process&& other) noexcept
    : id_(std::exchange(other.id_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    id_ = std::exchange(other.id_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

support::Result<void> Process::terminate() {
  if (status_)
    return {};  // waited for: the id may already belong to another process
  if (id_ <= 0)
    return support::Error{"no process"};
  // An ended child stays a zombie until it is waited for, so the id is still ours to signal.
  if (::kill(id_, SIGKILL) != 0 && errno != ESRCH)
    return support::Error{posix::errno_text(errno)};
  return {};
}

support::Result<ExitStatus> Process::wait() {
  if (status_)
    return *status_;
  if (id_ <= 0)
    return support::Error{"no process"};  // waitpid would take any child for -1 or 0
  int wait_status = 0;
  while (::waitpid(id_, &wait_status, 0) < 0) {
    if (errno != EINTR)
      return support::Error{posix::errno_text(errno)};
  }
  status_ = exit_status_of(wait_status);
  return *status_;
}

support::Result<LaunchedProcess> launch_process(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const ProgramSearchPlaces& places) {
  auto resolved = find_program(program, places);
  if (!resolved)
    return resolved.error();

  auto stdin_pipe = create_spawn_pipe();
  if (!stdin_pipe)
    return stdin_pipe.error();
  auto stdout_pipe = create_spawn_pipe();
  if (!stdout_pipe)
    return stdout_pipe.error();
  auto stderr_pipe = create_spawn_pipe();
  if (!stderr_pipe)
    return stderr_pipe.error();

  SpawnSetup setup;
  if (int rc = setup.configure(stdin_pipe->read_end.native_handle(),
                               stdout_pipe->write_end.native_handle(),
                               stderr_pipe->write_end.native_handle());
      rc != 0)
    return support::Error{posix::errno_text(rc)};

  std::vector<std::string> items;
  items.reserve(arguments.size() + 1);
  items.push_back(program.native());
  items.insert(items.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(items.size() + 1);
  for (auto& item : items)
    argv.push_back(item.data());
  argv.push_back(nullptr);

  // glibc's posix_spawn waits until the child has called exec, and gives the exec's error when it
  // fails, so a program that cannot start is a failed launch, not a process that ends at once.
  pid_t id = 0;
  if (int rc = ::posix_spawn(&id, resolved->c_str(), setup.actions(), setup.attributes(),
                             argv.data(), environ);
      rc != 0)
    return support::Error{posix::errno_text(rc)};

  // The child's ends close here, so the shell sees the end of the child's output when it exits.
  return LaunchedProcess{Process(id), std::move(stdin_pipe->write_end),
                         std::move(stdout_pipe->read_end), std::move(stderr_pipe->read_end)};
}

support::Result<LaunchedProcess> launch_process(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments) {
  return launch_process(program, arguments, search_places_of_this_process());
}

}  // namespace vantorelle::platform

/*
 * Starts an installer as a detached child process and reports the outcome in the Windows shell's
 * result codes. `open_installer()` finds the program, prepares two argument vectors and forks; the
 * child cleans up its inherited state and calls execve. A close-on-exec pipe tells the parent how
 * that went: end of file means the exec succeeded, and an errno value means it failed.
 */
#include "platform/installer_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/posix/launch_result_codes.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/windows_command_line.h"
#include "platform/program_search.h"

extern char** environ;

namespace vantorelle::platform {
namespace {

constexpr int kFileNotFound = 2;

// A NULL-terminated argument vector that owns its texts.
class ArgumentVector {
 public:
  // The pointers lead into the strings of `items_`, which therefore must not change after this.
  explicit ArgumentVector(std::vector<std::string> items) : items_(std::move(items)) {
    pointers_.reserve(items_.size() + 1);
    for (auto& item : items_)
      pointers_.push_back(item.data());
    pointers_.push_back(nullptr);
  }
  // A copy would carry pointers into the strings of the original.
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> pointers_;
};

// Everything below runs in the forked child, where only async-signal-safe calls are allowed.

void close_descriptors_from(unsigned first, unsigned last) {
  if (first > last || ::close_range(first, last, 0) == 0)
    return;
  // Kernels before 5.9 lack close_range: close one by one up to the descriptor limit.
  struct rlimit limit;
  // Used when the limit cannot be read or is infinite, so the loop below stays finite.
  unsigned end = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    end = static_cast<unsigned>(limit.rlim_cur);
  for (unsigned fd = first; fd <= last && fd < end; ++fd)
    ::close(static_cast<int>(fd));
}

void close_descriptors_except(int keep) {
  if (keep < 3) {
    close_descriptors_from(3, ~0U);
    return;
  }
  // Closes both sides of `keep`: for 7 that is 3 to 6 and from 8 up. For 3 the first range is 3 to
  // 2, which `close_descriptors_from()` takes as empty.
  close_descriptors_from(3, static_cast<unsigned>(keep) - 1);
  close_descriptors_from(static_cast<unsigned>(keep) + 1, ~0U);
}

// Ignored signals and the blocked mask survive an exec, so without this the installer would
// inherit the settings of this process.
void reset_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP)
      ::sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Tells a binary the kernel cannot run, such as one for another architecture, from a script; the
// shell must not be given the former.
bool starts_with_elf_magic(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char magic[4] = {};
  const ssize_t got = ::read(fd, magic, sizeof magic);
  ::close(fd);
  return got == 4 && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

[[noreturn]] void report_and_exit(int status_fd, int error) {
  // A short write cannot happen for 4 bytes on an empty pipe; the parent reads them or nothing.
  [[maybe_unused]] const ssize_t ignored = ::write(status_fd, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void run_child(const char* program, const ArgumentVector& direct,
                            const ArgumentVector& through_shell, int status_fd) {
  ::setsid();
  reset_signals();
  close_descriptors_except(status_fd);
  ::execve(program, direct.get(), environ);
  int error = errno;
  if (error == ENOEXEC && !starts_with_elf_magic(program)) {
    // A script without "#!": run it the way execvp does.
    ::execve("/bin/sh", through_shell.get(), environ);
    // The shell's exec failed too; the answer is still about the installer, not about /bin/sh.
    error = ENOEXEC;
  }
  report_and_exit(status_fd, error);
}

// Reads the child's exec failure; nothing arrives once the exec closed the pipe.
int read_exec_failure(int status_fd) {
  int error = 0;
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&error);
  while (got < sizeof error) {
    const ssize_t n = ::read(status_fd, bytes + got, sizeof error - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  // Fewer than 4 bytes count as no report, which the caller takes as a started program.
  return got == sizeof error ? error : 0;
}

void reap(pid_t child) {
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int open_installer(const std::filesystem::path& program, std::string_view parameters) {
  auto resolved = find_program(program, search_places_of_this_process());
  if (!resolved)
    return kFileNotFound;
  const std::string path = resolved->native();

  std::vector<std::string> arguments = posix::split_windows_parameters(parameters);
  // Both vectors are built before the fork, because allocating memory is not async-signal-safe in
  // the child. For the shell, the script's path comes first and the parameters follow.
  std::vector<std::string> direct_items{path};
  direct_items.insert(direct_items.end(), arguments.begin(), arguments.end());
  std::vector<std::string> shell_items{"/bin/sh", path};
  shell_items.insert(shell_items.end(), arguments.begin(), arguments.end());
  const ArgumentVector direct(std::move(direct_items));
  const ArgumentVector through_shell(std::move(shell_items));

  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0)
    return posix::launch_result_code(errno);
  posix::UniqueFd status_read(status_pipe[0]);
  posix::UniqueFd status_write(status_pipe[1]);

  const pid_t child = ::fork();
  if (child < 0)
    return posix::launch_result_code(errno);
  if (child == 0)
    run_child(path.c_str(), direct, through_shell, status_write.get());

  // The parent's copy of the write end must be closed before reading; with it open, the pipe would
  // never reach end of file after a successful exec.
  status_write.reset();
  const int error = read_exec_failure(status_read.get());
  if (error == 0)
    return kInstallerStarted;
  // The exec failed and the child is exiting, so this wait is short and leaves no zombie.
  reap(child);
  return posix::launch_result_code(error);
}

}  // namespace vantorelle::platform

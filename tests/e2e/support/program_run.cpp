/*
 * Starts a program as a child process with its output going to temporary files, and follows it
 * until it ends. Once waitpid has delivered the exit code it is kept in exit_code_, and later
 * calls go by that field, because a process can be reaped only once. The search through /proc
 * serves the end of a test: after become_subreaper, processes orphaned by the program become
 * children of the test and are found there. wait_for_no_children reaps any child, so a ProgramRun
 * whose exit code still matters must be waited for before it.
 */
#include "program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vantorelle::testing {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// mkstemp serves only to find an unused name; its file is removed again, and the child creates the
// suffixed one, such as the name followed by ".err".
std::string temp_path(const char* suffix) {
  std::string path = "/tmp/vantorelle-run-XXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd >= 0)
    ::close(fd);
  ::unlink(path.c_str());
  return path + suffix;
}

}  // namespace

ProgramRun::ProgramRun(Options options)
    : stdout_path_(temp_path(".out")), stderr_path_(temp_path(".err")) {
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Removal comes before setting, so a variable named in both lists ends up set.
    for (const auto& name : options.unset)
      ::unsetenv(name.c_str());
    for (const auto& [name, value] : options.environment)
      ::setenv(name.c_str(), value.c_str(), 1);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    // execv does not search PATH, so the first argument must be a path to the program. A failed
    // start shows up as exit code 127, and a failed change of folder as 126.
    std::vector<char*> args;
    for (auto& arg : options.argv)
      args.push_back(arg.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

ProgramRun::~ProgramRun() {
  if (!exit_code_)
    kill();
  ::unlink(stdout_path_.c_str());
  ::unlink(stderr_path_.c_str());
}

std::optional<int> ProgramRun::wait_for_exit(std::chrono::milliseconds limit) {
  if (exit_code_)
    return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // The process is looked at before the deadline is, so a limit of zero still gives one check;
    // running() depends on that.
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ProgramRun::running() {
  return !wait_for_exit(std::chrono::milliseconds(0));
}

void ProgramRun::kill() {
  if (exit_code_ || pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  // Waiting reaps the process and records its code, 137 for SIGKILL, so the destructor does not
  // kill it a second time.
  wait_for_exit(std::chrono::seconds(10));
}

std::string ProgramRun::standard_error() const {
  return read_file(stderr_path_);
}
std::string ProgramRun::standard_output() const {
  return read_file(stdout_path_);
}

bool ProgramRun::wait_for_stderr(const std::string& text, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (standard_error().find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look catches text written during the final sleep.
  return standard_error().find(text) != std::string::npos;
}

void become_subreaper() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::vector<std::string> child_processes(const std::vector<pid_t>& except) {
  std::vector<std::string> children;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr)
    return children;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0)
      continue;
    std::string stat = read_file("/proc/" + std::string(entry->d_name) + "/stat");
    // The command name may contain spaces and parentheses, so its end is the last closing one. In
    // "57 (node) S 12" that is position 8, and parsing goes on at position 10 with state S and
    // parent 12.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    long parent;
    rest >> state >> parent;
    // Zombies are left out: they have ended and are reaped by the caller's loop.
    if (parent != self || state == 'Z')
      continue;
    bool excepted = false;
    for (pid_t known : except)
      excepted = excepted || known == pid;
    if (excepted)
      continue;
    auto open = stat.find('(');
    // In the same example the opening parenthesis is at position 3, so four characters from
    // position 4 give "node".
    std::string command = stat.substr(open + 1, close - open - 1);
    // The accessibility services belong to the desktop session: its bus starts them on demand (the
    // web engine asks for them) and they outlive every program.
    if (command.rfind("at-spi", 0) == 0)
      continue;
    children.push_back(std::to_string(pid) + " " + command);
  }
  ::closedir(proc);
  return children;
}

std::vector<std::string> wait_for_no_children(const std::vector<pid_t>& except,
                                              std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Reap what has ended meanwhile, so it does not linger as a zombie of ours.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // At the limit the processes that are still there are returned, so a failing test can name
    // them.
    auto left = child_processes(except);
    if (left.empty() || std::chrono::steady_clock::now() >= deadline)
      return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string build_dir() {
  return VANTORELLE_BUILD_DIR;
}
std::string source_dir() {
  return VANTORELLE_SOURCE_DIR;
}

}  // namespace vantorelle::testing

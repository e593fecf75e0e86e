/*
 * Runs a private desktop for a test: a session bus, then Xvfb, then openbox if asked, each a
 * forked child that this process must reap. The bus and the server report their address and
 * display number through a pipe, so reading a line from it also waits until they are up. The
 * window manager needs the display name and is polled for instead. Teardown goes the other way
 * round, clients before the server.
 */
#include "x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "commands.h"

namespace vantorelle::testing {
namespace {

void stop(pid_t pid) {
  // A process never started is still -1, and kill(-1) would signal every process the user may
  // signal.
  if (pid <= 0)
    return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    // A match also reaps the child. After 100 rounds of 20 ms, about 2 seconds, SIGKILL follows.
    if (::waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

namespace {

// Starts a session bus; gives its process and address.
std::pair<pid_t, std::string> start_session_bus() {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    // The pipe's write end is not close-on-exec, so the daemon inherits it under this same number.
    std::string fd = "--print-address=" + std::to_string(pipe_fds[1]);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string address;
  char c;
  // If exec fails, the child's exit closes the last write end and the read ends with nothing. That
  // works only because the parent closed its own copy first.
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n')
    address.push_back(c);
  ::close(pipe_fds[0]);
  if (address.empty())
    throw std::runtime_error("dbus-daemon did not start");
  return {pid, address};
}

}  // namespace

XSession::XSession(bool window_manager) {
  std::string pattern = "/tmp/vantorelle-session-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  runtime_dir_ = pattern;  // mkdtemp makes it with mode 0700
  std::tie(bus_, bus_address_) = start_session_bus();
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0)
    throw std::runtime_error("pipe failed");
  server_ = ::fork();
  if (server_ == 0) {
    ::close(pipe_fds[0]);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    // With -displayfd the server picks a free display and writes its number here, so parallel
    // sessions do not collide.
    std::string fd = std::to_string(pipe_fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string number;
  char c;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n')
    number.push_back(c);
  ::close(pipe_fds[0]);
  // The destructor does not run when a constructor throws, so the children are stopped here.
  if (number.empty()) {
    stop(server_);
    stop(bus_);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
  if (!window_manager)
    return;
  window_manager_ = ::fork();
  if (window_manager_ == 0) {
    ::setenv("DISPLAY", display_.c_str(), 1);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The window manager is ready when it announces itself.
  for (int i = 0; i < 250; ++i) {
    // wmctrl fails until a window manager has announced itself. The pauses alone allow 250 x 20
    // ms, or 5 seconds.
    if (run_command({"wmctrl", "-m"}, {{"DISPLAY", display_}}).exit_code == 0)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop(window_manager_);
  stop(server_);
  stop(bus_);
  throw std::runtime_error("openbox did not start on " + display_);
}

std::vector<std::string> windows_of(const XSession& x, pid_t pid) {
  auto listing = run_command({"wmctrl", "-lp"}, x.environment());
  std::vector<std::string> ids;
  std::istringstream lines(listing.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, desktop;
    long owner = 0;
    // A line starts with window id, desktop and process id. If the number cannot be read, owner is
    // 0 and matches no real process.
    fields >> id >> desktop >> owner;
    if (owner == pid)
      ids.push_back(id);
  }
  return ids;
}

XSession::~XSession() {
  stop(window_manager_);
  stop(server_);
  stop(bus_);
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

}  // namespace vantorelle::testing

/*
 * Runs the fixture service as a child process whose standard input is a pipe held by the object.
 * The open write end keeps the service alive; the destructor closes it, gives the child time to
 * leave, and then reaps it.
 */
#include "fixture_service.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_install.h"

namespace vantorelle::bench {

FixtureService::FixtureService(const std::string& node,
                               const std::map<std::string, std::string>& environment) {
  int pipe_fds[2];
  // Without close-on-exec the child would keep its own copy of the write end and never see its
  // input end. The copy dup2 makes as standard input stays open across exec.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const std::string script = fixture_service().string();
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(pipe_fds[0], STDIN_FILENO);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    // Set after the fork, so the values replace inherited ones in the child and leave the
    // benchmark's own environment as it was.
    for (const auto& [name, value] : environment)
      ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(node.c_str(), node.c_str(), "--no-warnings", script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[0]);
  input_ = pipe_fds[1];
}

FixtureService::~FixtureService() {
  ::close(input_);
  // 200 tries 10 ms apart: about two seconds before SIGKILL.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty and relative entries are passed over, since a match in them would not be an absolute
    // path.
    if (folder.empty() || folder.front() != '/')
      continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return name;
}

}  // namespace vantorelle::bench

/*
 * Runs a helper program to its end in a child process and hands back what it printed together with
 * its exit code.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorelle::testing {

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& environment) {
  int out[2];
  if (::pipe(out) != 0)
    return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::dup2(out[1], STDOUT_FILENO);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDERR_FILENO);
    ::dup2(devnull, STDIN_FILENO);
    for (const auto& [name, value] : environment)
      ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  CommandResult result;
  char buffer[4096];
  ssize_t n;
  // The output is read to its end before the wait; a child that filled the pipe would otherwise
  // block and not exit.
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus the signal's number, so SIGKILL (9) gives 137; a
  // failed execvp gives 127.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace vantorelle::testing

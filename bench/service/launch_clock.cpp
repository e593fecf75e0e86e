// A stand-in for the installation's runtime ("runtime/node") in the restart-pause benchmark. It
// appends {"event":"launch","t":N} to FIXTURE_LOG the moment it starts, runs the real runtime
// (BENCH_NODE, an absolute path) with its own arguments as a child, appends {"event":"ended","t":N}
// the moment that child has ended, and ends with the child's exit code. N is the monotonic clock in
// ns. So the log holds when the shell launched each run and when each run's process was gone.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void log_event(const char* name) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  const char* path = std::getenv("FIXTURE_LOG");
  if (path == nullptr)
    return;
  const std::string line =
      std::string("{\"event\":\"") + name + "\",\"t\":" + std::to_string(ns) + "}\n";
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  // One write of a short line to a file opened for appending: lines of other writers never mix in.
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

int main(int, char** argv) {
  log_event("launch");
  const char* node = std::getenv("BENCH_NODE");
  if (node == nullptr) {
    std::fprintf(stderr, "launch_clock: BENCH_NODE is not set\n");
    return 127;
  }
  const pid_t child = ::fork();
  if (child < 0)
    return 127;
  if (child == 0) {
    argv[0] = const_cast<char*>(node);
    ::execv(node, argv);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  log_event("ended");
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

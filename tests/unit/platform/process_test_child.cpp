// Runs before main when the process tests started this binary as their child (see
// process_test_child.h), and ends the process before any test runs.

#include "process_test_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace vantorelle::platform::testing {
namespace {

// Code that runs before main has no argv, so the arguments come from /proc. The text is
// "program\0app\0...", and cutting after the first NUL drops the program's name; with no arguments
// the result is empty.
std::string arguments_after_program() {
  std::string all;
  const int file = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(file, buffer, sizeof buffer)) > 0)
    all.append(buffer, static_cast<std::size_t>(got));
  ::close(file);
  return all.substr(all.find('\0') + 1);  // each argument already ends in a NUL byte
}

std::string open_descriptors() {
  std::string list;
  DIR* folder = ::opendir("/proc/self/fd");
  // Listing the folder opens a descriptor of its own, which would appear in the list; it is
  // skipped together with "." and "..".
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
      continue;
    list += (list.empty() ? "" : ",") + std::string(entry->d_name);
  }
  ::closedir(folder);
  return list;
}

std::string stream_kinds() {
  std::string kinds;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info {};
    // A stream that is closed makes fstat fail and counts as "other", so "pipe" means open and a
    // pipe.
    const bool fifo = ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    kinds += std::string(fd == 0 ? "" : ",") + (fifo ? "pipe" : "other");
  }
  return kinds;
}

// Every mode leaves through _exit, which runs no destructors and flushes no C++ streams. Output
// written to std::cout must therefore be flushed explicitly first.
[[noreturn]] void run_child(const std::string& mode) {
  if (mode == "echo") {
    std::cout << arguments_after_program() << '\n';
    std::cerr << "to stderr\n" << std::flush;
    std::string line;
    while (std::getline(std::cin, line))
      std::cout << "in: " << line << '\n';
    std::cout << std::flush;
    ::_exit(0);
  }
  if (mode == "facts") {
    // A null new action only reads the current one. Ignoring a signal survives exec, so an ignore
    // left over from the parent would show here as "changed".
    struct sigaction pipe_action {};
    ::sigaction(SIGPIPE, nullptr, &pipe_action);
    const char* value = std::getenv("VANTORELLE_TEST_VALUE");
    char cwd[4096] = "";
    std::cout << "pid=" << ::getpid() << "\npgid=" << ::getpgid(0) << "\nsid=" << ::getsid(0)
              << "\ncwd=" << (::getcwd(cwd, sizeof cwd) ? cwd : "?")
              << "\nvalue=" << (value ? value : "") << "\nfds=" << open_descriptors()
              << "\nstreams=" << stream_kinds()
              << "\nsigpipe=" << (pipe_action.sa_handler == SIG_DFL ? "default" : "changed") << '\n'
              << std::flush;
    ::_exit(0);
  }
  // The launching test must have set the variable, because atoi needs a real string.
  if (mode == "exit")
    ::_exit(std::atoi(std::getenv("VANTORELLE_TEST_EXIT_CODE")));
  if (mode == "hold") {
    char byte;
    // The bytes are thrown away; the loop stops at the end of input or at an error.
    while (::read(0, &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  // Code 99 appears only if the signal did not end the process, so the test can tell the two
  // apart.
  if (mode == "sigterm") {
    ::raise(SIGTERM);
    ::_exit(99);
  }
  std::cerr << "unknown child mode " << mode << '\n';
  ::_exit(98);
}

// Initializing this constant is what runs the child. Including <iostream> above makes sure the
// standard streams are ready by then. In a process without the variable it is simply false and the
// tests go on.
[[maybe_unused]] const bool kIsChild = [] {
  if (const char* mode = std::getenv(kChildModeVariable))
    run_child(mode);
  return false;
}();

}  // namespace
}  // namespace vantorelle::platform::testing

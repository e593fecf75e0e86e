/*
 * Answers questions about the running process through /proc and the standard library, ends it, and
 * starts other programs detached from it. Failures of the path lookups and of the spawn come back
 * as the system's error text.
 */
#include "platform/self.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>

#include "platform/posix/errno_text.h"

extern char** environ;

namespace vantorelle::platform {

support::Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return support::Error{posix::errno_text(error.value())};
  return path;
}

// Each argument in cmdline ends with a NUL, so empty ones survive: "a", NUL, NUL, "b", NUL gives
// "a", "" and "b". If the file cannot be opened the list is empty.
std::vector<std::string> command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> items;
  std::string item;
  while (std::getline(file, item, '\0'))
    items.push_back(item);
  return items;
}

support::Result<std::string> current_directory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  if (error)
    return support::Error{posix::errno_text(error.value())};
  return path.string();
}

// Ends at once: no atexit handlers, no static destructors, and no flush of buffered stdio output.
void exit_process(int code) {
  ::_exit(code);
}

support::Result<void> spawn_detached_program(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments) {
  std::vector<std::string> items;
  items.push_back(program.string());
  items.insert(items.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of items, which must stay alive and unchanged until
  // posix_spawn returns.
  for (auto& item : items)
    argv.push_back(item.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors above the standard three stay with this process (closefrom in the child).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so a bare name is taken relative to the current directory.
  // The error is the return value, not errno.
  int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    return support::Error{posix::errno_text(rc)};
  return {};
}

}  // namespace vantorelle::platform

#pragma once
// Facts about the running process and ways to end or replace it.

#include <filesystem>
#include <string>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::platform {

// The executable's absolute path, as the system reports it.
support::Result<std::filesystem::path> executable_path();

// The command line the process was started with, the program itself first.
std::vector<std::string> command_line();

// The current working directory; nothing when it cannot be determined.
support::Result<std::string> current_directory();

// Ends the process at once with `code`; no destructors, no atexit handlers, other threads stopped.
[[noreturn]] void exit_process(int code);

// Starts `program` with `arguments` (after the program itself) in a session of its own, without
// waiting for it and without handing it any descriptor but the standard three.
support::Result<void> spawn_detached_program(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments);

}  // namespace vantorelle::platform

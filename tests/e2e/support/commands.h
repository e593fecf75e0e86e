#pragma once
// Running helper commands (xdotool, wmctrl, xprop, node ...) from tests.

#include <map>
#include <string>
#include <vector>

namespace vantorelle::testing {

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output
};

// Runs `argv` with extra environment variables and waits for it; standard error is discarded.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& environment = {});

}  // namespace vantorelle::testing

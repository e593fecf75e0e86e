#pragma once
// How the framework ends and restarts the process. The platform's implementation ends through
// _exit; tests substitute one that records what would have happened.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::framework {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  [[noreturn]] virtual void exit(int code) = 0;
  // Starts `program` with `arguments` (not including the program itself) and does not wait for it.
  virtual support::Result<void> spawn(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments) = 0;
  // The executable's path and the arguments the process was started with (after the program),
  // read once at start-up.
  virtual support::Result<std::filesystem::path> executable_path() = 0;
  virtual std::vector<std::string> arguments() = 0;
};

std::shared_ptr<ProcessControl> make_platform_process_control();

}  // namespace vantorelle::framework

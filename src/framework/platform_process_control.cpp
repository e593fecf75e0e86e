/*
 * Implements ProcessControl on top of the platform layer. The executable path and arguments are
 * captured in the constructor and later queries return those copies, while exit and spawn go
 * straight to the platform. A failed path lookup does not stop construction: the error is stored
 * and returned by each executable_path call.
 */
#include "framework/process_control.h"
#include "platform/self.h"

namespace vantorelle::framework {
namespace {

class PlatformProcessControl final : public ProcessControl {
 public:
  PlatformProcessControl() : executable_(platform::executable_path()) {
    auto items = platform::command_line();
    // Item 0 is the program itself, so "app --x" keeps only "--x". The check matters because
    // begin() + 1 is invalid on an empty list.
    if (!items.empty())
      arguments_.assign(items.begin() + 1, items.end());
  }

  [[noreturn]] void exit(int code) override { platform::exit_process(code); }

  support::Result<void> spawn(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments) override {
    return platform::spawn_detached_program(program, arguments);
  }

  support::Result<std::filesystem::path> executable_path() override { return executable_; }
  std::vector<std::string> arguments() override { return arguments_; }

 private:
  support::Result<std::filesystem::path> executable_;  // read once, at start-up
  std::vector<std::string> arguments_;
};

}  // namespace

std::shared_ptr<ProcessControl> make_platform_process_control() {
  return std::make_shared<PlatformProcessControl>();
}

}  // namespace vantorelle::framework

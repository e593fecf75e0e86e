#pragma once
// What the supervisor needs of the system to run the service, behind an interface so the
// supervision logic can be driven by fakes in unit tests; service_io_platform.cpp is the real one.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/core/result.h"
#include "updater/service_input.h"

namespace vantorelle::shell {

// One line of a service stream, with its framing removed.
struct ServiceLine {
  std::string bytes;
  bool valid_utf8 = true;
};

// Lines of one of the service's output streams; nothing at the end of the stream or on a read
// error.
class ServiceLineSource {
 public:
  virtual ~ServiceLineSource() = default;
  virtual std::optional<ServiceLine> next() = 0;
};

using ServiceInput = updater::ServiceInput;

// The launched process. Dropping it closes its handles and does not terminate it.
class ServiceProcessHandle {
 public:
  virtual ~ServiceProcessHandle() = default;
  // Terminates the process; one that has already ended counts as terminated.
  virtual void terminate() = 0;
  // Waits, without a limit, for the process to end; gives "exit code N" or the wait's failure.
  virtual std::string wait() = 0;
};

struct LaunchedService {
  std::unique_ptr<ServiceProcessHandle> process;
  std::unique_ptr<ServiceInput> input;
  std::unique_ptr<ServiceLineSource> output;
  std::unique_ptr<ServiceLineSource> errors;
};

struct ServiceCommandLine {
  std::string program;  // the runtime: a full path, or the bare name "node"
  std::vector<std::string> arguments;
};

class ServiceIo {
 public:
  virtual ~ServiceIo() = default;
  virtual support::Result<LaunchedService> launch(const ServiceCommandLine& command) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  virtual support::Result<void> spawn_thread(std::function<void()> body) = 0;
  virtual void write_diagnostic(std::string_view line) = 0;  // one line, without its line feed
};

// The real system.
std::shared_ptr<ServiceIo> make_platform_service_io();

}  // namespace vantorelle::shell

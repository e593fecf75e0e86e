// The supervisor's system: child processes with pipes, the file system, the monotonic clock and
// threads, through the platform layer.
#include <thread>

#include "lib/service_io.h"
#include "platform/diagnostics.h"
#include "platform/line_reader.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace vantorelle::shell {
namespace {

// Adapts the platform's line reader to the supervisor's interface. The end of the stream and a
// read error both come out as nothing, so the supervisor treats them alike, as the end of the
// run's output.
class PipeLines final : public ServiceLineSource {
 public:
  explicit PipeLines(platform::PipeEnd end) : reader_(std::move(end)) {}
  std::optional<ServiceLine> next() override {
    auto line = reader_.next();
    if (!line)
      return std::nullopt;
    return ServiceLine{std::move(line->bytes), line->valid_utf8};
  }

 private:
  platform::LineReader reader_;
};

class PipeInput final : public ServiceInput {
 public:
  explicit PipeInput(platform::PipeEnd end) : end_(std::move(end)) {}
  // Reduces every write failure to false and drops its text. A service that has gone shows up here
  // as an error only because SIGPIPE is ignored at start.
  bool write(std::string_view bytes) override { return platform::write_all(end_, bytes).ok(); }

 private:
  platform::PipeEnd end_;
};

class ChildProcess final : public ServiceProcessHandle {
 public:
  explicit ChildProcess(platform::Process process) : process_(std::move(process)) {}
  // The result is dropped: the supervisor also calls this after the output has ended, when the
  // process may be gone already, and follows it with `wait`.
  void terminate() override { (void)process_.terminate(); }
  std::string wait() override { return platform::describe_wait_outcome(process_.wait()); }

 private:
  platform::Process process_;
};

class PlatformServiceIo final : public ServiceIo {
 public:
  support::Result<LaunchedService> launch(const ServiceCommandLine& command) override {
    auto launched = platform::launch_process(command.program, command.arguments);
    // The error's text ends up in the supervisor's "could not start" line.
    if (!launched)
      return launched.error();
    // Each pipe end moves into an object of its own, so the error stream can go to another thread
    // while the supervisor reads the output.
    return LaunchedService{std::make_unique<ChildProcess>(std::move(launched->process)),
                           std::make_unique<PipeInput>(std::move(launched->stdin_write)),
                           std::make_unique<PipeLines>(std::move(launched->stdout_read)),
                           std::make_unique<PipeLines>(std::move(launched->stderr_read))};
  }
  bool exists(const std::filesystem::path& path) override {
    // With an error code passed in, a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(path, error);
  }
  // The steady clock keeps run lengths, compared with the 60-second limit, unaffected by changes
  // to the system time.
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  // Nothing joins the thread, so whatever `body` refers to must outlive it or be owned by it.
  support::Result<void> spawn_thread(std::function<void()> body) override {
    return platform::spawn_detached(std::move(body));
  }
  void write_diagnostic(std::string_view line) override { platform::write_diagnostic_line(line); }
};

}  // namespace

std::shared_ptr<ServiceIo> make_platform_service_io() {
  return std::make_shared<PlatformServiceIo>();
}

}  // namespace vantorelle::shell

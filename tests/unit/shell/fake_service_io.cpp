/*
 * Plays one planned run per launch: the front of `runs` is taken, its output and errors become
 * line sources, and the fake clock moves on by its duration when the output is read to its end.
 * Input and terminations go to the same log as launches, which the handles hold by reference, so
 * the FakeServiceIo must outlive them.
 */
#include "fake_service_io.h"

namespace vantorelle::testing {
namespace {

class Lines final : public shell::ServiceLineSource {
 public:
  Lines(std::vector<shell::ServiceLine> lines, std::function<void()> at_end)
      : lines_(lines.begin(), lines.end()), at_end_(std::move(at_end)) {}
  std::optional<shell::ServiceLine> next() override {
    if (lines_.empty()) {
      // Emptied before the call, so reading again past the end does not advance the clock twice.
      if (at_end_)
        std::exchange(at_end_, nullptr)();
      return std::nullopt;
    }
    auto line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

 private:
  std::deque<shell::ServiceLine> lines_;
  std::function<void()> at_end_;
};

class Input final : public shell::ServiceInput {
 public:
  explicit Input(std::vector<std::string>& log) : log_(log) {}
  bool write(std::string_view bytes) override {
    log_.push_back("input " + std::string(bytes));
    return true;
  }

 private:
  std::vector<std::string>& log_;
};

class Process final : public shell::ServiceProcessHandle {
 public:
  explicit Process(std::vector<std::string>& log) : log_(log) {}
  void terminate() override { log_.push_back("terminate"); }
  std::string wait() override { return "exit code 1"; }

 private:
  std::vector<std::string>& log_;
};

}  // namespace

support::Result<shell::LaunchedService> FakeServiceIo::launch(
    const shell::ServiceCommandLine& command) {
  std::string line = "launch " + command.program;
  for (const auto& argument : command.arguments)
    line += " " + argument;
  // Logged before `runs` is checked, so an unplanned launch shows too.
  log.push_back(line);
  if (runs.empty())
    return support::Error{"no run planned"};
  PlannedRun run = std::move(runs.front());
  runs.pop_front();
  if (run.on_launch)
    run.on_launch();
  if (!run.launch_error.empty()) {
    clock += run.duration;
    return support::Error{run.launch_error};
  }
  // The hook runs before the clock moves. The error source gets no such callback, so a run's
  // duration counts once.
  auto at_end = [this, duration = run.duration, extra = run.while_running] {
    if (extra)
      extra();
    clock += duration;
  };
  return shell::LaunchedService{std::make_unique<Process>(log), std::make_unique<Input>(log),
                                std::make_unique<Lines>(std::move(run.output), at_end),
                                std::make_unique<Lines>(std::move(run.errors), nullptr)};
}

}  // namespace vantorelle::testing

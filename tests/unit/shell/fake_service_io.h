#pragma once
// A scripted system for the supervisor: every launch plays the next planned run.

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/service_io.h"

namespace vantorelle::testing {

struct PlannedRun {
  std::string launch_error;                // non-empty: the launch fails with this text
  std::vector<shell::ServiceLine> output;  // the service's standard output
  std::vector<shell::ServiceLine> errors;  // its standard error
  std::chrono::nanoseconds duration{0};    // how long the run lasts, on the fake clock
  std::function<void()> while_running;     // runs once the output has been read
  std::function<void()> on_launch;         // runs inside launch, before it returns
};

inline PlannedRun failing(std::string error) {
  PlannedRun run;
  run.launch_error = std::move(error);
  return run;
}

inline PlannedRun lasting(std::chrono::nanoseconds duration,
                          std::vector<shell::ServiceLine> output = {}) {
  PlannedRun run;
  run.duration = duration;
  run.output = std::move(output);
  return run;
}

class FakeServiceIo final : public shell::ServiceIo {
 public:
  std::deque<PlannedRun> runs;
  std::set<std::string> existing;  // paths that exist
  std::vector<std::string> log;    // launches, sleeps, terminations, diagnostics, input
  std::function<void()> on_sleep;
  std::chrono::steady_clock::time_point clock{};

  support::Result<shell::LaunchedService> launch(const shell::ServiceCommandLine& command) override;
  bool exists(const std::filesystem::path& path) override { return existing.count(path.string()); }
  std::chrono::steady_clock::time_point now() override { return clock; }
  void sleep(std::chrono::milliseconds duration) override {
    log.push_back("sleep " + std::to_string(duration.count()));
    clock += duration;
    if (on_sleep)
      on_sleep();
  }
  support::Result<void> spawn_thread(std::function<void()> body) override {
    body();  // the forwarder runs to its end at once
    return {};
  }
  void write_diagnostic(std::string_view line) override { log.push_back(std::string(line)); }
};

}  // namespace vantorelle::testing

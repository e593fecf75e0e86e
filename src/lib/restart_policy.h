#pragma once
// When the supervisor gives up: a run of more than 60 seconds sets the run count to 1, any other
// run (a failed launch included) adds 1, and a count above 3 ends the launching.

#include <chrono>
#include <cstdint>

namespace vantorelle::shell {

class RestartPolicy {
 public:
  static constexpr std::chrono::seconds long_run{60};
  static constexpr std::uint64_t most_short_runs = 3;
  static constexpr std::chrono::milliseconds pause{500};

  // Counts a run that lasted `duration`; true when the service is to be launched again.
  bool after_run(std::chrono::nanoseconds duration) {
    run_count_ = duration > long_run ? 1 : run_count_ + 1;
    return run_count_ <= most_short_runs;
  }

  std::uint64_t run_count() const { return run_count_; }

 private:
  std::uint64_t run_count_ = 0;
};

}  // namespace vantorelle::shell

#pragma once
// Summaries of repeated measurements, and the monotonic clock the fixture service also reads.

#include <cstdint>
#include <string>
#include <vector>

namespace vantorelle::bench {

struct Summary {
  double median = 0;
  double min = 0;
  double max = 0;
  std::size_t count = 0;
};

// Nothing measured gives a summary of count 0.
Summary summarize(std::vector<double> values);

// CLOCK_MONOTONIC in ns: the clock of std::chrono::steady_clock and of Node's process.hrtime.
std::int64_t monotonic_ns();

// `value` with `decimals` digits after the point.
std::string fixed(double value, int decimals);

}  // namespace vantorelle::bench

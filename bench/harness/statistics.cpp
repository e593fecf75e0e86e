/*
 * Reduces repeated measurements to median and range, reads the steady clock, and formats numbers
 * for the benchmarks' reports.
 */
#include "statistics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vantorelle::bench {

// Takes its own copy, so sorting leaves the caller's order alone.
Summary summarize(std::vector<double> values) {
  Summary summary;
  summary.count = values.size();
  if (values.empty())
    return summary;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An even count averages the two middle values: 1, 2, 3, 10 has middle 2 and gives (2 + 3) / 2 =
  // 2.5.
  summary.median =
      values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  summary.min = values.front();
  summary.max = values.back();
  return summary;
}

std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace vantorelle::bench

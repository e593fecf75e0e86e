#pragma once
// The checker thread: one update check at once when it starts, then again 4 hours after a check
// that succeeded, 15 minutes after one that failed, or at once for each "check" request of the
// service.

#include <chrono>
#include <functional>

#include "framework/application_handle.h"
#include "support/core/result.h"
#include "updater/check_channel.h"

namespace vantorelle::updater {

inline constexpr std::chrono::seconds pause_after_success{14400};
inline constexpr std::chrono::seconds pause_after_failure{900};

// What one turn of the loop does, with seams for tests.
struct CheckerSteps {
  std::function<support::Result<void>()> check;                     // one update cycle
  std::function<std::chrono::steady_clock::time_point()> now;       // a monotonic clock
  std::function<void(std::chrono::steady_clock::time_point)> wait;  // until a wake-up or then
  std::function<void(std::string_view)> write_diagnostic;           // one line on stderr
};

// One turn: the check, its report when it failed, then the wait before the next one.
void checker_turn(const framework::ApplicationHandle& app, const CheckerSteps& steps);

// The loop of the checker thread; it never returns.
[[noreturn]] void checker_loop(const framework::ApplicationHandle& app, CheckReceiver receiver);

// Starts the checker thread, detached, with its own handle and the receiver.
void start_checker(const framework::ApplicationHandle& app, CheckReceiver receiver);

}  // namespace vantorelle::updater

#pragma once
// Threads. Every thread body runs inside a fault barrier: a fatal error (support::fatal or any
// other exception) writes one report line and ends that thread only. Threads are detached unless
// joined for their result.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "support/core/result.h"

namespace vantorelle::platform {

// Starts a detached thread with the default stack size. Fails with the system's error text.
support::Result<void> spawn_detached(std::function<void()> body);

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it. Gives the thread's
// outcome: true when the body returned, false when it ended in a fault (already reported). Fails
// with the system's error text when the thread cannot be started.
support::Result<bool> run_on_thread_and_join(std::function<void()> body, std::size_t stack_bytes,
                                             std::string name);

// Runs `body` as the outermost frame of the calling thread: a fault is reported as
// "vantorelle: thread '<name>' failed: <message>" and swallowed. Gives false after a fault.
bool run_with_fault_barrier(const std::string& name, const std::function<void()>& body);

// The report line for a fault of the thread `name`.
std::string fault_report_line(const std::string& name, const std::string& message);

}  // namespace vantorelle::platform

/*
 * Repeats the update check for as long as the process lives, on a detached thread. Each turn
 * checks, reports a failure and then sleeps until its deadline or a wake-up from the channel. A
 * failure changes only the length of the pause and does not end the loop.
 */
#include "updater/checker.h"

#include "platform/diagnostics.h"
#include "platform/thread.h"
#include "support/core/fault.h"
#include "updater/check_and_download.h"
#include "updater/updates.h"

namespace vantorelle::updater {

void checker_turn(const framework::ApplicationHandle& app, const CheckerSteps& steps) {
  support::Result<void> checked = steps.check();
  std::chrono::seconds pause = pause_after_success;
  if (!checked) {
    steps.write_diagnostic("vantorelle: update check failed: " + checked.message());
    notify_status(app, UpdateStatus{{"error", checked.message()}, {"phase", "error"}});
    pause = pause_after_failure;
  }
  // The pause runs from the end of the check; a queued request ends it at once.
  steps.wait(steps.now() + pause);
}

void checker_loop(const framework::ApplicationHandle& app, CheckReceiver receiver) {
  // The initialisers follow the field order of CheckerSteps. Wake-ups sent during a check stay
  // counted in the channel, so three of them make the next three waits return at once.
  CheckerSteps steps{[app] { return check_and_download(app); },
                     [] { return std::chrono::steady_clock::now(); },
                     [receiver](std::chrono::steady_clock::time_point deadline) {
                       (void)receiver.receive_until(deadline);
                     },
                     [](std::string_view line) { platform::write_diagnostic_line(line); }};
  while (true)
    checker_turn(app, steps);
}

void start_checker(const framework::ApplicationHandle& app, CheckReceiver receiver) {
  // The detached thread outlives this call, so it needs a handle of its own rather than the
  // caller's reference.
  framework::ApplicationHandle handle = app.clone();
  auto started = platform::spawn_detached(
      [handle, receiver = std::move(receiver)] { checker_loop(handle, receiver); });
  if (!started)
    support::fatal("failed to spawn thread: " + started.message());
}

}  // namespace vantorelle::updater

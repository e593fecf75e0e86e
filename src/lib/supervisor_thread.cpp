/*
 * Starts the service's supervision on a detached thread during application setup; a thread that
 * cannot start is fatal here, so the setup hook itself only ever returns success.
 */
#include "lib/supervisor_thread.h"

#include "lib/supervisor.h"
#include "platform/thread.h"
#include "support/core/fault.h"
#include "support/core/fault_switch.h"

namespace vantorelle::shell {

support::Result<void> start_supervisor(const framework::ApplicationHandle& app) {
  framework::ApplicationHandle handle = app.clone();
  // The injected error replaces the spawn, so no thread is running when it is reported.
  auto started = support::fault_requested("supervisor-thread")
                     ? support::Result<void>(support::Error{"injected supervisor-thread fault"})
                     : platform::spawn_detached([handle] { supervisor_thread_main(handle); });
  if (!started)
    support::fatal("failed to spawn thread: " + started.message());
  return {};
}

void supervisor_thread_main(framework::ApplicationHandle app) {
  supervise_service(app);
}

}  // namespace vantorelle::shell

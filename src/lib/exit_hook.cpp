/*
 * Narrows run events to the exit and then makes two shutdown calls, one after the other.
 */
#include "lib/exit_hook.h"

#include "lib/supervisor.h"
#include "updater/install.h"

namespace vantorelle::shell {

void on_run_event(const framework::ApplicationHandle& app, framework::RunEvent event) {
  if (event != framework::RunEvent::Exit)
    return;
  stop_service(app);
  updater::install_on_exit(app);
}

}  // namespace vantorelle::shell

#pragma once

#include "framework/application_handle.h"
#include "framework/run_event.h"

namespace vantorelle::shell {

// The run-event callback: on the exit event it stops the service, then installs a waiting update;
// every other event, the request to exit included, changes nothing.
void on_run_event(const framework::ApplicationHandle& app, framework::RunEvent event);

}  // namespace vantorelle::shell

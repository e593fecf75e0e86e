#pragma once

#include "framework/application_handle.h"
#include "support/core/result.h"

namespace vantorelle::shell {

// The setup hook: starts the supervisor thread, detached, with a handle of its own.
support::Result<void> start_supervisor(const framework::ApplicationHandle& app);

// The supervisor thread's body.
void supervisor_thread_main(framework::ApplicationHandle app);

}  // namespace vantorelle::shell

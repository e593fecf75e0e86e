#pragma once
// Installing a pending release: on the service's request (with a restart when it fails) or quietly
// when the program exits.

#include "framework/application_handle.h"

namespace vantorelle::updater {

// Starts an install thread, detached, with its own handle.
void start_install(const framework::ApplicationHandle& app);

// The install thread's body.
void install_thread_main(framework::ApplicationHandle app);

// Installs on request: "installing" is published, the service stopped, the package verified again
// and the installer launched, which ends the process. A failure is written to standard error and
// the program restarts.
void install_now(const framework::ApplicationHandle& app);

// Installs a pending release at exit, without asking the installer to start the program again.
void install_on_exit(const framework::ApplicationHandle& app);

}  // namespace vantorelle::updater

#pragma once
// The service supervisor: keeps the product's local service running for as long as the shell runs.

#include <filesystem>
#include <memory>

#include "framework/application_handle.h"
#include "lib/service_io.h"

namespace vantorelle::shell {

// The system the supervisor runs on; registered as managed state so tests can substitute it.
struct ServiceSystem {
  std::shared_ptr<ServiceIo> io;
};

// Where the runtime and the script are: resolved afresh for every run.
ServiceCommandLine resolve_service_command(const framework::ApplicationHandle& app, ServiceIo& io);

// The supervisor thread's body: launches, reads and relaunches the service until it gives up or
// finds that the shell stopped the service.
void supervise_service(const framework::ApplicationHandle& app);

// Copies the service's standard error, line by line, to the shell's own.
void forward_service_stderr(ServiceIo& io, ServiceLineSource& errors);

// Stops the service of the current run, if any, and returns once it has ended. From any thread.
void stop_service(const framework::ApplicationHandle& app);

// The script that tells the page the service could not be started.
inline constexpr const char* give_up_script =
    "window.vantorelleStopped ? window.vantorelleStopped() : window.dispatchEvent(new "
    "CustomEvent('vantorelle:stopped'));";

}  // namespace vantorelle::shell

#pragma once
// The two calls the service supervisor makes into the updater.

#include <memory>
#include <string>

#include "framework/application_handle.h"
#include "updater/service_input.h"

namespace vantorelle::updater {

// After every successful launch: keeps the service's input, replays the last status to it and, the
// first time only, starts the checker thread.
void attach_service(const framework::ApplicationHandle& app, std::unique_ptr<ServiceInput> input);

// For every "update" request the service prints: "install" starts an install, "check" queues one
// further check; any other text does nothing.
void handle_service_command(const framework::ApplicationHandle& app, const std::string& request);

}  // namespace vantorelle::updater

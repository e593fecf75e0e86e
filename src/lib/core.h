#pragma once
// The service of the current run, as the supervisor and `stop_service` share it.

#include <memory>
#include <optional>

#include "lib/service_io.h"
#include "support/core/guarded.h"

namespace vantorelle::shell {

struct ServiceProcess {
  std::unique_ptr<ServiceProcessHandle> process;
};

struct CoreState {
  // The running service: from just after its launch until its run ends or `stop_service` takes it.
  std::optional<ServiceProcess> service;
  // Set by `stop_service`: from then on nothing more is launched, and a service launched meanwhile
  // is terminated at once.
  bool stopped = false;
};

struct Core {
  support::Guarded<CoreState> state;
};

}  // namespace vantorelle::shell

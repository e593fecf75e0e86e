/*
 * Fills in the build's starting limits, two taken from the deployment settings and two fixed here.
 */
#include "framework/updater/transport_options.h"

#include "support/deployment/deployment.h"

namespace vantorelle::framework::updater {

TransportOptions default_transport_options() {
  // Initialised by position, so this order must follow the struct's; swapped byte limits would
  // still compile.
  return TransportOptions{
      deployment::updater_ca_file,
      std::chrono::seconds(60),
      std::uint64_t{16} * 1024 * 1024,
      deployment::max_package_bytes,
  };
}

}  // namespace vantorelle::framework::updater

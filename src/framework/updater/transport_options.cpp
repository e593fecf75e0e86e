#include "framework/updater/transport_options.h"

namespace vantorelle::framework::updater {

TransportOptions default_transport_options() {
  return TransportOptions{
      VANTORELLE_UPDATER_CA_FILE,
      std::chrono::seconds(60),
      std::uint64_t{16} * 1024 * 1024,
      std::uint64_t{VANTORELLE_MAX_PACKAGE_BYTES},
  };
}

}  // namespace vantorelle::framework::updater

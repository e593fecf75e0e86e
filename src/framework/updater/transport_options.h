#pragma once
// Limits and trust of the updater's HTTP exchanges. The defaults are this build's; tests replace
// them to use a test authority and short limits.

#include <chrono>
#include <cstdint>
#include <string>

namespace vantorelle::framework::updater {

struct TransportOptions {
  std::string extra_ca_file;  // beside the system's authorities; empty for none
  std::chrono::milliseconds
      stall_limit;  // a package download that receives nothing this long fails
  std::uint64_t max_manifest_bytes;
  std::uint64_t max_package_bytes;
};

// The build's values: the extra authority of the build settings (none in a shipped build), 60 s, 16
// MiB and the build's package maximum.
TransportOptions default_transport_options();

}  // namespace vantorelle::framework::updater

#pragma once
// The names two copies of the program meet by, each the identifier with a fixed suffix.

#include <string>

namespace vantorelle::framework::single_instance {

struct InstanceNames {
  std::string lock;      // the lock file
  std::string socket;    // the hand-over socket
  std::string greeting;  // the title the running copy greets with
};

InstanceNames instance_names(const std::string& identifier);

}  // namespace vantorelle::framework::single_instance

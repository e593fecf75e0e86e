// The shipped program's test seams: it injects no faults, adds no test plug-ins and reads nothing
// to decide so. A test-only executable built from the same sources links its own versions instead.
#include "lib/test_seams.h"
#include "support/core/fault_switch.h"

namespace vantorelle::support {

bool fault_requested(std::string_view) {
  return false;
}

}  // namespace vantorelle::support

namespace vantorelle::shell {

void add_test_plugins(framework::Builder&) {}

}  // namespace vantorelle::shell

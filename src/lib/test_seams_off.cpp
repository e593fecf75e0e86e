// The shipped program injects no faults and reads nothing to decide so.
#include "support/core/fault_switch.h"

namespace vantorelle::support {

bool fault_requested(std::string_view) {
  return false;
}

}  // namespace vantorelle::support

#pragma once
// Fault injection for the tests of the program's fatal paths. The shipped program links an
// implementation that always says no and reads nothing; a test-only executable built from the same
// sources links one that reads its faults from the environment.

#include <string_view>

namespace vantorelle::support {

bool fault_requested(std::string_view name);

}  // namespace vantorelle::support

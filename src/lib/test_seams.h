#pragma once
// Seams for the test-only executable (see test_seams_off.cpp for the shipped program's side).

#include "framework/builder.h"

namespace vantorelle::shell {

// Adds the test executable's own plug-ins (its page probe) after the program's; nothing in the
// shipped program.
void add_test_plugins(framework::Builder& builder);

}  // namespace vantorelle::shell

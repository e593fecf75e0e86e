// Kept apart from builder.cpp so programs that bring their own backend (tests) need not link the
// platform's.
#include "framework/builder.h"

namespace vantorelle::framework {

Builder::Builder() : Builder(make_platform_backend(), make_platform_process_control()) {}

}  // namespace vantorelle::framework

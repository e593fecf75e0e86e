// The builder with this platform's backend and process control. It lives with the backend, so
// programs that bring their own backend (tests) need not link the GTK one.
#include "framework/builder.h"

namespace vantorelle::framework {

Builder::Builder() : Builder(make_platform_backend(), make_platform_process_control()) {}

}  // namespace vantorelle::framework

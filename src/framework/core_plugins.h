#pragma once
// The framework's core plug-ins, registered before a program's own: "app" (the application's
// identity) and "window" (what the backend can tell about a window). Every other core plug-in
// name is known to the grants only; a call to it fails as "plugin ... not found".

#include <vector>

#include "framework/plugin.h"

namespace vantorelle::framework {

std::vector<Plugin> make_core_plugins();

Plugin make_core_app_plugin();
Plugin make_core_window_plugin();

}  // namespace vantorelle::framework

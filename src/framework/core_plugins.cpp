/*
 * Makes a fresh list of the core plug-ins, "app" before "window".
 */
#include "framework/core_plugins.h"

namespace vantorelle::framework {

std::vector<Plugin> make_core_plugins() {
  std::vector<Plugin> plugins;
  plugins.push_back(make_core_app_plugin());
  plugins.push_back(make_core_window_plugin());
  return plugins;
}

}  // namespace vantorelle::framework

/*
 * Connects the updater to the application: setup reads the configured settings and stores them in
 * the application's state, and updater_builder later takes them from there. Setup must therefore
 * have succeeded before a builder is requested.
 */
#include "framework/updater/plugin.h"

#include "framework/app_core.h"

namespace vantorelle::framework::updater {

Plugin make_updater_plugin() {
  Plugin plugin;
  plugin.name = kPluginName;
  plugin.setup = [](const ApplicationHandle& handle) -> support::Result<void> {
    const auto& plugins = handle.config().plugins;
    const auto entry = plugins.find(kPluginName);
    if (entry == plugins.end()) {
      return support::make_error("the configuration has no settings for the updater plug-in");
    }
    auto settings = read_updater_settings(entry->second);
    if (!settings)
      return settings.error();
    // Both error paths return before this line, so the state holds only settings that
    // read_updater_settings accepted.
    handle.manage(RegisteredUpdaterSettings{std::move(*settings)});
    return {};
  };
  return plugin;
}

UpdaterBuilder updater_builder(const ApplicationHandle& handle) {
  const auto& registered = handle.state<RegisteredUpdaterSettings>();
  return UpdaterBuilder(registered.settings, handle.package().version,
                        handle.core()->process().executable_path());
}

}  // namespace vantorelle::framework::updater

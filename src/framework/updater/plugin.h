#pragma once
// The updater plug-in: reads and checks its settings when the application is built, and hands out
// updater builders to whoever checks for updates.

#include "framework/application_handle.h"
#include "framework/plugin.h"
#include "framework/updater/updater.h"

namespace vantorelle::framework::updater {

// The settings as the plug-in registered them with the application.
struct RegisteredUpdaterSettings {
  UpdaterSettings settings;
};

// The plug-in "updater". Its setup reads the configuration's plug-in settings entry "updater"; a
// missing entry or settings that do not check out fail the application's build.
Plugin make_updater_plugin();

// A builder carrying the registered settings and the running version. A fatal error of the calling
// thread when the plug-in was not registered.
UpdaterBuilder updater_builder(const ApplicationHandle& handle);

}  // namespace vantorelle::framework::updater

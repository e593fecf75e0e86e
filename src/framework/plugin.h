#pragma once
// Plug-ins extend the application: they are initialised in the order they were added while the
// application is built, may police navigations, see run events and clean up at exit.

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/application_handle.h"
#include "framework/run_event.h"
#include "support/core/result.h"
#include "support/url/url.h"

namespace vantorelle::framework {

// The web view a hook is called for.
struct Webview {
  std::string label;
  ApplicationHandle app;
};

using NavigationHook = std::function<bool(const Webview&, const support::url::Url&)>;

// A command pages may call as "plugin:<plug-in>|<name>", once the grants allow it. Runs on the main
// thread with the call's arguments; its value or error goes back to the page.
using CommandHandler = std::function<support::Result<nlohmann::json>(
    const ApplicationHandle&, const Webview&, const nlohmann::json& args)>;

struct Plugin {
  std::string name;
  // Runs once while the application is built, before any window exists. An error fails the build.
  std::function<support::Result<void>(const ApplicationHandle&)> setup;
  // Asked before every top-level navigation of every web view; false refuses it.
  NavigationHook on_navigation;
  // Sees every run event before the application's callback does.
  std::function<void(const ApplicationHandle&, RunEvent)> on_event;
  // Part of the exit clean-up: runs once, after the exit event, before the process ends or
  // restarts.
  std::function<void()> on_cleanup;
  // The plug-in's commands by name.
  std::map<std::string, CommandHandler> commands;
};

class PluginBuilder {
 public:
  explicit PluginBuilder(std::string name) { plugin_.name = std::move(name); }
  PluginBuilder& on_navigation(NavigationHook hook) {
    plugin_.on_navigation = std::move(hook);
    return *this;
  }
  Plugin build() { return std::move(plugin_); }

 private:
  Plugin plugin_;
};

}  // namespace vantorelle::framework

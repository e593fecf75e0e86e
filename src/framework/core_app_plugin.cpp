// The core "app" plug-in: the application's name, version and identity as the configuration gives
// them, and the framework's own version.
#include "framework/core_plugins.h"
#include "framework/version.h"

namespace vantorelle::framework {
namespace {

using Json = nlohmann::json;

CommandHandler constant_of(std::function<Json(const ApplicationHandle&)> value) {
  return [value = std::move(value)](const ApplicationHandle& app, const Webview&,
                                    const Json&) -> support::Result<Json> { return value(app); };
}

}  // namespace

Plugin make_core_app_plugin() {
  Plugin plugin;
  plugin.name = "app";
  plugin.commands = {
      {"name",
       constant_of([](const ApplicationHandle& app) { return Json(app.config().product_name); })},
      {"version",
       constant_of([](const ApplicationHandle& app) { return Json(app.config().app_version); })},
      {"identifier",
       constant_of([](const ApplicationHandle& app) { return Json(app.config().identifier); })},
      {"framework_version",
       constant_of([](const ApplicationHandle&) { return Json(std::string(framework_version)); })},
      // A build of the shell does not know which package format installed it.
      {"bundle_type", constant_of([](const ApplicationHandle&) { return Json("unknown"); })},
  };
  return plugin;
}

}  // namespace vantorelle::framework

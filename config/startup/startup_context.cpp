#include "config/startup/startup_context.h"

#include "config/resources/default_icon.h"
#include "config/startup/built_in_config.h"
#include "support/core/fault.h"
#include "support/core/fault_switch.h"

namespace vantorelle::config {

void build_startup_context(std::optional<framework::StartupContext>& place,
                           std::unique_ptr<framework::Assets> assets) {
  if (support::fault_requested("startup-context"))
    support::fatal("injected startup-context fault");
  framework::BuiltInConfig config = built_in_config();
  std::unique_ptr<framework::Assets> pages = std::move(assets);
  std::optional<framework::Image> icon = load_default_window_icon();
  framework::PackageDetails package = package_details();
  // The access authority (grants and permission manifests) joins the context here.
  place.emplace(framework::StartupContext{std::move(config), std::move(package), std::move(icon),
                                          std::move(pages)});
}

void context_thread_main(std::optional<framework::StartupContext>& place,
                         std::unique_ptr<framework::Assets> assets) {
  build_startup_context(place, std::move(assets));
}

}  // namespace vantorelle::config

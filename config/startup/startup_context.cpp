/*
 * Builds everything the framework needs at start-up and places it in the caller's optional as one
 * finished context. Configuration, icon, package details and access rules are made here, while the
 * page source is handed in and its ownership passed on.
 */
#include "config/startup/startup_context.h"

#include "config/access/grant_table.h"
#include "config/access/manifest_table.h"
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
  // An icon that cannot be loaded leaves this empty, and start-up goes on without it.
  std::optional<framework::Image> icon = load_default_window_icon();
  framework::PackageDetails package = package_details();
  framework::ManifestTable manifests = built_in_manifests();
  // The grants must be derived before the next statement, which moves the manifests away.
  framework::GrantTable grants = built_in_grants(manifests);
  auto access =
      std::make_shared<const framework::AccessAuthority>(std::move(manifests), std::move(grants));
  // `place` is filled only once all the parts exist, so it never holds a half-built context.
  place.emplace(framework::StartupContext{std::move(config), std::move(package), std::move(icon),
                                          std::move(pages), std::move(access)});
}

// `place` is written without a lock. If this runs on its own thread, `place` must outlive that
// thread and be read only after it has been joined.
void context_thread_main(std::optional<framework::StartupContext>& place,
                         std::unique_ptr<framework::Assets> assets) {
  build_startup_context(place, std::move(assets));
}

}  // namespace vantorelle::config

/*
 * Assembles the configuration record and the package details from the program's constants and
 * settings functions. Both take the version from the same constant, but the configuration keeps it
 * as text while the package details need it parsed.
 */
#include "config/startup/built_in_config.h"

#include "support/core/fault.h"

namespace vantorelle::config {

std::vector<std::string> icon_files() {
  return {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
          "icons/icon.ico"};
}

framework::BuiltInConfig built_in_config() {
  framework::BuiltInConfig config;
  config.product_name = product_name;
  config.app_version = app_version;
  config.identifier = identifier;
  config.windows.push_back(main_window_settings());
  config.frontend_dir = frontend_dir;
  config.icons = icon_files();
  nlohmann::json updater = updater_settings();
  // The plug-in's settings are stored under its name, "updater", apart from the window and icon
  // settings.
  config.plugins.emplace("updater", std::move(updater));
  return config;
}

framework::PackageDetails package_details() {
  // Parsing happens before the record is built, because the version is moved out of the result and
  // that needs a successful parse.
  auto version = support::semver::Version::parse(app_version);
  if (!version) {
    support::fatal(std::string("the package version '") + app_version +
                   "' is not a semantic version: " + version.message());
  }
  return framework::PackageDetails{product_name, std::move(*version), "Kestrimo",
                                   "Vantorelle desktop shell", "vantorelle-desktop"};
}

}  // namespace vantorelle::config

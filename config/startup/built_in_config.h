#pragma once
// The program's own configuration values; everything not named here keeps the framework's default.

#include <nlohmann/json.hpp>

#include "framework/context.h"
#include "framework/window_settings.h"

namespace vantorelle::config {

inline constexpr const char* product_name = "Vantorelle";
inline constexpr const char* app_version = "0.2.51";
inline constexpr const char* identifier = "com.kestrimo.vantorelle";
inline constexpr const char* frontend_dir = "./loading";

// The window "main": 1280 × 820, no smaller than 900 × 600, titled "Vantorelle", no framework
// drag-and-drop handling; every other field at the framework's default.
framework::WindowSettings main_window_settings();

// The "updater" plug-in settings, keys in sorted order.
nlohmann::json updater_settings();

std::vector<std::string> icon_files();

// The configuration record, built field by field in the order the framework documents.
framework::BuiltInConfig built_in_config();

// The package details, with the version parsed; a version that does not parse is a fatal error.
framework::PackageDetails package_details();

}  // namespace vantorelle::config

#pragma once
// The framework's startup context: the configuration record and everything else an application is
// created from. A program fills it in once, at start-up, and hands it to the application builder.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/access/access_authority.h"
#include "framework/assets.h"
#include "framework/window_settings.h"
#include "support/semver/version.h"

namespace vantorelle::framework {

// The configuration record the framework reads at start-up.
struct BuiltInConfig {
  std::string product_name;
  std::string app_version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::string frontend_dir;
  std::vector<std::string> icons;
  // Plug-in settings by plug-in name.
  std::map<std::string, nlohmann::json> plugins;
};

struct PackageDetails {
  std::string name;
  support::semver::Version version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// An RGBA image: width × height pixels of four bytes each, row by row.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct StartupContext {
  BuiltInConfig config;
  PackageDetails package;
  std::optional<Image> default_window_icon;
  std::unique_ptr<Assets> assets;
  // Decides which commands pages may call; without one, pages may call none.
  std::shared_ptr<const AccessAuthority> access;
};

}  // namespace vantorelle::framework

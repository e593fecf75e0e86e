#pragma once
// The executable's resources as a compiled-in table: icon groups by number, the version block and
// the application manifest.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/resources/icon_image.h"
#include "config/resources/version_info.h"

namespace vantorelle::config {

struct IconGroup {
  std::uint16_t id = 0;
  std::span<const IconImage> images;
};

struct ResourceTable {
  std::vector<IconGroup> icon_groups;
  VersionInfo version;
  std::string_view manifest;  // XML text
};

inline constexpr std::uint16_t kApplicationIconId = 32512;  // IDI_APPLICATION

// The program's own resources: icon group 32512 (the images of icons/icon.ico), the version block
// and the manifest.
const ResourceTable& built_in_resources();

// The icon group numbered `id`, or nullptr.
const IconGroup* find_icon_group(const ResourceTable& table, std::uint16_t id);

}  // namespace vantorelle::config

#pragma once
// Resource data embedded when the program is built; the build generates the definitions.

#include <cstdint>
#include <span>

#include "config/resources/icon_image.h"

namespace vantorelle::config::generated {

using config::IconImage;

// The images of icons/icon.ico, in file order.
std::span<const IconImage> default_icon_group();
// The text of vantorelle.manifest.
std::span<const std::uint8_t> application_manifest();

}  // namespace vantorelle::config::generated

#pragma once
// The default window icon: the executable's icon resource 32512 at the system's icon size.

#include <cstdint>
#include <optional>

#include "config/resources/resource_table.h"
#include "framework/context.h"

namespace vantorelle::config {

// The icon edge Windows reports (SM_CXICON) at the standard 96 dpi; this platform has no such
// setting, so the program passes this.
inline constexpr int kReportedIconSize = 32;
// Used when the reported size is not positive.
inline constexpr int kFallbackIconSize = 32;

// The icon size to load for a reported size.
int standard_icon_size(int reported);

// Icon group `id` of `table` as RGBA pixels at standard_icon_size(reported_size); nothing when the
// group is missing or its image cannot be read.
std::optional<framework::Image> load_icon_resource(const ResourceTable& table, std::uint16_t id,
                                                   int reported_size);

// The program's own icon 32512. Nothing when it cannot be loaded; that is not an error.
std::optional<framework::Image> load_default_window_icon(int reported_size = kReportedIconSize);

}  // namespace vantorelle::config

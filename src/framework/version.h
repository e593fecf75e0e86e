#pragma once
// The framework's own version, as its core "app" plug-in reports it to pages.

#include <string_view>

namespace vantorelle::framework {

inline constexpr std::string_view framework_version = "0.1.0";

}  // namespace vantorelle::framework

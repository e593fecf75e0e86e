#pragma once
// loading/index.html as it is, compiled in by the build (the same bytes the shell serves).

#include <cstdint>
#include <span>

namespace vantorelle::config::generated {

std::span<const std::uint8_t> bare_loading_page();

}  // namespace vantorelle::config::generated

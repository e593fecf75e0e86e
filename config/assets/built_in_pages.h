#pragma once
// The pages compiled into the program; the build generates their definitions.

#include <cstdint>
#include <span>

namespace vantorelle::config::generated {

// loading/index.html, brotli-compressed.
std::span<const std::uint8_t> loading_page_compressed();

}  // namespace vantorelle::config::generated

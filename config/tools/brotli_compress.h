#pragma once
// Brotli compression (RFC 7932 streams) at the best quality, for the pages built into the program.

#include <cstdint>
#include <span>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::config::tools {

support::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> input);

}  // namespace vantorelle::config::tools

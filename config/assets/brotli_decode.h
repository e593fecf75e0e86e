#pragma once
// Decoding one brotli stream (RFC 7932) held in memory.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantorelle::config {

// The decoded bytes, or nothing when `compressed` is not exactly one complete, valid stream
// (truncated, corrupted, or followed by further bytes).
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed);

}  // namespace vantorelle::config

#pragma once
// Reads a Content-Length header value: visible ASCII that reads as an unsigned 64-bit decimal
// number, an optional leading "+" allowed. Anything else means the length is unknown.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorelle::framework::updater {

std::optional<std::uint64_t> read_content_length(std::string_view value);

}  // namespace vantorelle::framework::updater

#pragma once
// C++ source text for byte arrays compiled into the program.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantorelle::config::tools {

// `constexpr std::uint8_t <name>[] = {...};`, or an empty std::array when there are no bytes (C++
// has no zero-length arrays). Either way `std::span<const std::uint8_t>(<name>)` works.
std::string byte_array_definition(std::string_view name, std::span<const std::uint8_t> bytes);

// A complete generated source: a notice, the include, then `body` inside the namespace
// vantorelle::config::generated.
std::string generated_source(std::string_view origin, std::string_view include,
                             std::string_view body);

}  // namespace vantorelle::config::tools

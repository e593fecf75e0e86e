#pragma once
// Reading one line that the local service printed as JSON.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantorelle::support::json {

// The deepest nesting of arrays and objects a service line may have.
inline constexpr std::size_t kMaxServiceLineDepth = 127;

// The JSON value of a service line, or nothing when the line is not one. The line is trimmed of
// Unicode white space (the White_Space property) at both ends; what remains must be exactly one
// JSON value followed by nothing but JSON white space, nested at most kMaxServiceLineDepth deep.
// Of duplicate object members the last one wins. Any kind of value is given back; callers that
// want an object check for one. Never throws.
std::optional<nlohmann::json> parse_service_line(std::string_view line);

}  // namespace vantorelle::support::json

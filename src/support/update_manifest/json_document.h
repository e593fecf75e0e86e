#pragma once
// Reads JSON text into a value and notes members given twice, which nlohmann's own parser would
// silently merge. Nesting is bounded so that copying or destroying the value cannot exhaust the
// stack.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/core/result.h"

namespace vantorelle::support::update_manifest {

inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonDocument {
  nlohmann::json value;                      // a member given twice keeps its last value here
  std::optional<std::string> duplicate_key;  // the first member name seen twice in one object
};

// Fails for text that is not one JSON value (the parser's message) or that nests deeper than
// kMaxJsonDepth.
Result<JsonDocument> parse_json_document(std::string_view text);

}  // namespace vantorelle::support::update_manifest

#pragma once
// Whole-file reads and writes for the build tool.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/core/result.h"

namespace vantorelle::config::tools {

support::Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path);

// Writes `text` to `path` only when it differs from what is there, so an unchanged output keeps its
// time stamp and does not rebuild what depends on it.
support::Result<void> write_file_if_changed(const std::string& path, std::string_view text);

}  // namespace vantorelle::config::tools

#pragma once
// The pieces of an update cycle that need no network: the download statuses, the mandatory rule and
// the progress arithmetic.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/updates.h"

namespace vantorelle::updater {

// {"mandatory":m,"percent":p,"phase":phase,"version":v}
UpdateStatus download_status(const std::string& phase, const std::string& version, bool mandatory,
                             std::uint64_t percent);

// Three unsigned decimal numbers separated by points, after trimming Unicode white space; each may
// carry one leading "+". Nothing for any other text.
std::optional<std::array<std::uint64_t, 3>> parse_version_triple(std::string_view text);

// True when the running version is below the manifest's "minimum_version". Never fails.
bool is_below_minimum(const std::string& running_version, const nlohmann::json& manifest);

// Counts the bytes of a download and says when a progress status is due: at least 2 points above
// the last one reported.
class DownloadProgress {
 public:
  // Adds a chunk; the percent to publish, or nothing.
  std::optional<std::uint64_t> add(std::uint64_t chunk,
                                   std::optional<std::uint64_t> content_length);

 private:
  std::uint64_t received_ = 0;
  std::uint64_t last_reported_ = 0;
};

}  // namespace vantorelle::updater

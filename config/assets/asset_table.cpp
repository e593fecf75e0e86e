/*
 * Answers page requests from a small list of compressed entries, searched linearly by exact path.
 * Lookups return freshly decoded bytes that the caller owns, whereas the listing hands out views
 * of the stored, still compressed data.
 */
#include "config/assets/asset_table.h"

#include "config/assets/brotli_decode.h"
#include "config/assets/built_in_pages.h"

namespace vantorelle::config {

AssetTableData built_in_asset_data() {
  // No content-security policy is configured, so no page carries script hashes.
  return AssetTableData{{{"/index.html", generated::loading_page_compressed()}}, {}, {}};
}

AssetTable::AssetTable() : AssetTable(built_in_asset_data()) {}

AssetTable::AssetTable(AssetTableData data) : data_(std::move(data)) {}

void AssetTable::setup() {}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  for (const AssetEntry& entry : data_.entries) {
    // The first entry with the path decides. A page whose data does not decode gives the same
    // empty result as an unknown path.
    if (entry.path == path)
      return brotli_decode(entry.compressed);
  }
  return std::nullopt;
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetTable::list() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> entries;
  entries.reserve(data_.entries.size());
  for (const AssetEntry& entry : data_.entries)
    entries.emplace_back(entry.path, entry.compressed);
  return entries;
}

std::vector<std::string> AssetTable::script_hashes(std::string_view path) const {
  // The hashes shared by all pages come first, then those of each record for this path; an unknown
  // path still gets the shared ones.
  std::vector<std::string> hashes = data_.hashes_for_all_pages;
  for (const PageScriptHashes& page : data_.hashes_per_page) {
    if (page.path == path)
      hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

}  // namespace vantorelle::config

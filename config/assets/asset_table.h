#pragma once
// The built-in page table the framework serves on its asset protocol: page paths mapped to
// brotli-compressed bytes, decoded afresh on every request.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/assets.h"

namespace vantorelle::config {

struct AssetEntry {
  std::string_view path;                     // e.g. "/index.html"
  std::span<const std::uint8_t> compressed;  // one brotli stream
};

struct PageScriptHashes {
  std::string_view path;
  std::vector<std::string> hashes;
};

// The contents of a table. The views must outlive the table; the built-in data is static.
struct AssetTableData {
  std::vector<AssetEntry> entries;
  std::vector<std::string> hashes_for_all_pages;
  std::vector<PageScriptHashes> hashes_per_page;
};

class AssetTable final : public framework::Assets {
 public:
  // The pages compiled into the program: "/index.html" (the loading page), no script hashes.
  AssetTable();
  explicit AssetTable(AssetTableData data);

  // Nothing to prepare: pages are decoded when they are asked for.
  void setup() override;
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const override;
  std::vector<std::string> script_hashes(std::string_view path) const override;

 private:
  AssetTableData data_;
};

// The built-in table's contents.
AssetTableData built_in_asset_data();

}  // namespace vantorelle::config

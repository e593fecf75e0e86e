#pragma once
// The built-in pages a program embeds, as the framework serves them on its asset protocol.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorelle::framework {

class Assets {
 public:
  virtual ~Assets() = default;

  // Called once when the application starts.
  virtual void setup() = 0;
  // The page stored under exactly `path` (e.g. "/index.html"), decoded; nothing when there is no
  // such page or its bytes do not decode.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view path) const = 0;
  // Every entry: its path and its stored (encoded) bytes.
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const = 0;
  // The content-security-policy script hashes for `path`: those for all pages, then that page's
  // own.
  virtual std::vector<std::string> script_hashes(std::string_view path) const = 0;
};

}  // namespace vantorelle::framework

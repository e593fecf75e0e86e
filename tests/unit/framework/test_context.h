#pragma once
// A startup context for framework tests: one window "main" and a one-page asset table.

#include <map>
#include <memory>
#include <string>

#include "framework/context.h"

namespace vantorelle::testing {

class MapAssets final : public framework::Assets {
 public:
  // std::less<> lets find take a string_view without first building a std::string.
  std::map<std::string, std::string, std::less<>> pages{{"/index.html", "<p>hello</p>"}};
  void setup() override {}
  // Matches the path exactly and returns a copy of the page's bytes, or nullopt for an unknown
  // path.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
    auto it = pages.find(path);
    if (it == pages.end())
      return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list() const override {
    return {};
  }
  std::vector<std::string> script_hashes(std::string_view) const override { return {}; }
};

inline framework::StartupContext test_context() {
  framework::StartupContext context;
  context.config.product_name = "Test";
  context.config.app_version = "1.0.0";
  context.config.identifier = "org.example.test";
  framework::WindowSettings main;
  main.label = "main";
  main.url = "index.html";
  context.config.windows.push_back(main);
  context.package.name = "Test";
  context.assets = std::make_unique<MapAssets>();
  return context;
}

}  // namespace vantorelle::testing

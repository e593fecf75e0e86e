// The program's configuration values, and the startup context built from them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/assets/asset_table.h"
#include "config/startup/built_in_config.h"
#include "config/startup/startup_context.h"
#include "framework/updater/settings.h"
#include "support/deployment/deployment.h"

namespace vantorelle::config {
namespace {

using ::testing::ElementsAre;

TEST(BuiltInConfig, CarriesTheProductsNameVersionIdentifierAndOneWindow) {
  framework::BuiltInConfig config = built_in_config();
  EXPECT_EQ(config.product_name, "Vantorelle");
  EXPECT_EQ(config.app_version, "0.2.51");
  EXPECT_EQ(config.identifier, "com.kestrimo.vantorelle");
  EXPECT_EQ(config.frontend_dir, "./loading");
  // Checks the order of the paths too, not just that each one is listed.
  EXPECT_THAT(config.icons,
              ElementsAre("icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"));
  // Fatal, because the first window is indexed next.
  ASSERT_EQ(config.windows.size(), 1u);
  EXPECT_EQ(config.windows[0].label, "main");
  ASSERT_EQ(config.plugins.size(), 1u);
  EXPECT_EQ(config.plugins.begin()->first, "updater");
}

TEST(BuiltInConfig, TheMainWindowDiffersFromTheFrameworksDefaultsInSixValuesOnly) {
  framework::WindowSettings window = main_window_settings();
  EXPECT_EQ(window.title, "Vantorelle");
  EXPECT_EQ(window.width, 1280.0);
  EXPECT_EQ(window.height, 820.0);
  EXPECT_EQ(window.min_width, 900.0);
  EXPECT_EQ(window.min_height, 600.0);
  EXPECT_FALSE(window.drag_drop_enabled);
  // The maximum sizes are optional and stay unset, so the window has a lower limit but no upper
  // one.
  EXPECT_FALSE(window.max_width);
  EXPECT_FALSE(window.max_height);
  EXPECT_EQ(window.url, "index.html");
  // Put the six back to the framework's defaults: what is left must be the defaults, every field.
  framework::WindowSettings defaults;
  window.title = defaults.title;
  window.width = defaults.width;
  window.height = defaults.height;
  window.min_width = defaults.min_width;
  window.min_height = defaults.min_height;
  window.drag_drop_enabled = defaults.drag_drop_enabled;
  // Compares all fields at once, so a seventh value that differs from the defaults fails here
  // without being named. A new deliberate difference needs its own check above and its own reset
  // line.
  EXPECT_EQ(window, defaults);
}

TEST(UpdaterSettingsValues, AreWrittenWithTheirKeysInOrderAndPassThePlugin) {
  nlohmann::json settings = updater_settings();
  std::vector<std::string> keys;
  // The JSON library keeps object keys sorted by name, so the expected order is alphabetical and
  // doesn't depend on the order in which the settings were filled in.
  for (const auto& [key, value] : settings.items())
    keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("endpoints", "pubkey", "requireSignedVersion", "windows"));
  ASSERT_EQ(settings["endpoints"].size(), 1u);
  // Compared with the deployment constant rather than a literal, so moving the endpoint needs no
  // change here.
  EXPECT_EQ(settings["endpoints"][0], deployment::update_endpoint);
  // Checks only the length of the key, which catches a cut or padded value but not a changed
  // character.
  EXPECT_EQ(settings["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(settings["requireSignedVersion"], true);
  EXPECT_EQ(settings["windows"], nlohmann::json({{"installMode", "quiet"}}));

  // Runs the values through the updater's own reader, since settings that look right as JSON could
  // still be refused there or read with another meaning. On failure the reader's message is
  // printed.
  auto read = framework::updater::read_updater_settings(settings);
  ASSERT_TRUE(read) << read.message();
  // Shows that the text "quiet" arrives as the matching enum value.
  EXPECT_EQ(read->windows.install_mode, framework::updater::InstallMode::Quiet);
  EXPECT_TRUE(read->require_signed_version);
}

TEST(PackageDetailsValues, CarryTheParsedVersion) {
  framework::PackageDetails package = package_details();
  EXPECT_EQ(package.name, "Vantorelle");
  // Turning the parsed version back into text must give the original string; the numbers are then
  // checked one by one so that swapped parts can't hide.
  EXPECT_EQ(package.version.to_string(), "0.2.51");
  EXPECT_EQ(package.version.major, 0u);
  EXPECT_EQ(package.version.minor, 2u);
  EXPECT_EQ(package.version.patch, 51u);
  // A plain release version: no pre-release part and no build part.
  EXPECT_TRUE(package.version.pre.empty());
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(package.authors, "Kestrimo");
  EXPECT_EQ(package.description, "Vantorelle desktop shell");
  EXPECT_EQ(package.package_name, "vantorelle-desktop");
}

TEST(StartupContextValues, HoldsEveryPartTheFrameworkNeeds) {
  std::optional<framework::StartupContext> place;
  // Called directly on the test's own thread, so the context is complete when the call returns and
  // can be read without waiting.
  context_thread_main(place, std::make_unique<AssetTable>());
  ASSERT_TRUE(place);
  // The configuration holds the version as text and the package details hold it parsed; both must
  // name the same one.
  EXPECT_EQ(place->config.app_version, place->package.version.to_string());
  ASSERT_TRUE(place->default_window_icon);
  EXPECT_EQ(place->default_window_icon->width, 32u);
  EXPECT_EQ(place->default_window_icon->height, 32u);
  ASSERT_TRUE(place->assets);
  // Fetches the page through the context, which shows that the asset table passed in is the one it
  // holds and that it still serves pages after the move.
  auto page = place->assets->get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 3088u);
  EXPECT_TRUE(place->access);
}

}  // namespace
}  // namespace vantorelle::config

// The plug-in's tie to the application: its settings are read while the application is built, and
// builders come from the registered settings.

#include <gtest/gtest.h>

#include "fake_backend.h"
#include "framework/builder.h"
#include "framework/updater/plugin.h"
#include "test_context.h"

namespace vantorelle::framework::updater {
namespace {

using nlohmann::json;

// Baseline for the tests below, where the failing cases copy it and change or erase a single
// field, so a failure points at that field. The inner brace list with one string becomes a JSON
// array, so `endpoints` is a sequence of one address.
const json kShippedSettings = {
    {"endpoints", {"https://updates.vantorelle.invalid/downloads/vantorelle/update/latest.json"}},
    {"pubkey", "a-key"},
    {"requireSignedVersion", true},
    {"windows", {{"installMode", "quiet"}}}};

// Keeps the fake process beside the app that was built with it, so a test can still change what
// the process reports after the build. `app` may hold a failure, so check `ok()` before reaching
// through it.
struct Built {
  std::shared_ptr<testing::FakeProcessControl> process;
  support::Result<App> app;
};

// Passing nullopt leaves the `updater` entry out of the configuration, rather than storing a null
// or empty value there.
Built build_with(std::optional<json> settings, bool with_plugin = true) {
  auto process = std::make_shared<testing::FakeProcessControl>();
  Builder builder(std::make_unique<testing::FakeBackend>(), process);
  if (with_plugin)
    builder.plugin(make_updater_plugin());
  StartupContext context = testing::test_context();
  context.package.version = *support::semver::Version::parse("0.2.51");
  if (settings)
    context.config.plugins["updater"] = *settings;
  auto app = builder.build(std::move(context));
  return Built{process, std::move(app)};
}

TEST(UpdaterPlugin, RegistersTheSettingsItRead) {
  Built built = build_with(kShippedSettings);
  ASSERT_TRUE(built.app.ok()) << built.app.message();
  const ApplicationHandle handle = built.app->handle();

  const auto& registered = handle.state<RegisteredUpdaterSettings>().settings;
  EXPECT_EQ(registered.pubkey, "a-key");
  EXPECT_TRUE(registered.require_signed_version);
  EXPECT_EQ(registered.windows.install_mode, InstallMode::Quiet);

  auto updater = updater_builder(handle).timeout(std::chrono::seconds(30)).build();
  ASSERT_TRUE(updater.ok()) << updater.message();
  // No program path is set in this test, so the folder comes from the fake process's default one.
  EXPECT_EQ(updater->extract_path(), std::filesystem::path("/opt/vantorelle"));
}

TEST(UpdaterPlugin, FailsTheBuildForSettingsThatDoNotCheckOut) {
  json no_key = kShippedSettings;
  no_key.erase("pubkey");
  json bad_mode = kShippedSettings;
  bad_mode["windows"]["installMode"] = "silent";
  json insecure = kShippedSettings;
  insecure["endpoints"] = {"http://updates.vantorelle.invalid/latest.json"};

  const std::pair<std::optional<json>, std::string> cases[] = {
      {no_key, "missing field `pubkey`"},
      {bad_mode, "unknown variant `silent`, expected one of `basicUi`, `quiet`, `passive`"},
      {insecure, "The configured updater endpoint must use a secure protocol like `https`."},
      {std::nullopt, "the configuration has no settings for the updater plug-in"},
  };
  for (const auto& [settings, message] : cases) {
    Built built = build_with(settings);
    ASSERT_FALSE(built.app.ok()) << message;
    // Searches for the text instead of comparing it whole, so the build may put its own words
    // around the plug-in's message.
    EXPECT_NE(built.app.message().find(message), std::string::npos) << built.app.message();
  }
}

TEST(UpdaterPlugin, BuildFailuresComeFromTheRunningProgram) {
  json no_endpoints = kShippedSettings;
  // Absent endpoints pass the settings check, so the app still builds and the error appears only
  // when the updater itself is built.
  no_endpoints.erase("endpoints");
  Built empty = build_with(no_endpoints);
  ASSERT_TRUE(empty.app.ok()) << empty.app.message();
  auto none = updater_builder(empty.app->handle()).build();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), kNoEndpoints);

  Built bare = build_with(kShippedSettings);
  ASSERT_TRUE(bare.app.ok());
  // Set after the app is built, which works because the program path is read later, through the
  // shared process. A bare name has no parent folder, so there is nowhere to extract to.
  bare.process->program = "vantorelle";
  auto no_folder = updater_builder(bare.app->handle()).build();
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.message(), kNoExtractPath);
}

TEST(UpdaterPlugin, ABuilderWithoutThePluginIsAFatalError) {
  Built built = build_with(kShippedSettings, /*with_plugin=*/false);
  ASSERT_TRUE(built.app.ok()) << built.app.message();
  // The settings are present, but no plug-in registered them as state, so the lookup throws
  // instead of returning a failed result.
  EXPECT_THROW(updater_builder(built.app->handle()), support::ThreadFault);
}

}  // namespace
}  // namespace vantorelle::framework::updater

/*
 * Checks the updater's rules as plain calls, without building an application. JSON goes through
 * `read_updater_settings`, which yields either typed settings or an exact error text, and those
 * settings then feed `UpdaterBuilder`, whose `build()` reports its own failures. The remaining
 * tests cover the helpers for endpoint templates, platform keys, content lengths and status texts,
 * mostly as tables of input and expected output. The tests share no mutable state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/updater/content_length.h"
#include "framework/updater/endpoint_address.h"
#include "framework/updater/http_status.h"
#include "framework/updater/platform_keys.h"
#include "framework/updater/settings.h"
#include "framework/updater/updater.h"

namespace vantorelle::framework::updater {
namespace {

using nlohmann::json;

constexpr const char* kKey = "a-key";

// Merges `extra` over a minimal valid object. `update` replaces top-level values whole, so an
// `endpoints` entry in `extra` takes the place of the default address instead of being added to
// it, and `{"pubkey", 7}` overrides the valid key.
json settings_with(const json& extra) {
  json s = {{"endpoints", {"https://updates.example.com/latest.json"}}, {"pubkey", kKey}};
  s.update(extra);
  return s;
}

TEST(UpdaterSettings, ReadsTheShippedShape) {
  auto s = read_updater_settings(json::parse(R"({
    "endpoints": ["https://updates.example.com/downloads/vantorelle/update/latest.json"],
    "pubkey": "a-key", "requireSignedVersion": true, "windows": {"installMode": "quiet"}
  })"));
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_EQ(s->endpoints.size(), 1u);
  EXPECT_EQ(s->endpoints[0].href(),
            "https://updates.example.com/downloads/vantorelle/update/latest.json");
  EXPECT_EQ(s->pubkey, "a-key");
  EXPECT_TRUE(s->require_signed_version);
  EXPECT_EQ(s->windows.install_mode, InstallMode::Quiet);
  // From here on the fields are absent from the JSON, so these checks pin their defaults: no
  // installer arguments, and each permissive switch off.
  EXPECT_TRUE(s->windows.installer_args.empty());
  EXPECT_FALSE(s->allow_downgrades);
  EXPECT_FALSE(s->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(s->dangerous_accept_invalid_certs);
  EXPECT_FALSE(s->dangerous_accept_invalid_hostnames);
}

// The public key is the one field given here, so reading succeeds with an empty endpoint list.
// That list is refused later, by `UpdaterBuilder::build()`. The install mode falls back to
// `Passive`, not to the `quiet` used in the shipped shape.
TEST(UpdaterSettings, DefaultsWhatIsAbsent) {
  auto s = read_updater_settings(json{{"pubkey", kKey}});
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(s->endpoints.empty());
  EXPECT_FALSE(s->require_signed_version);
  EXPECT_EQ(s->windows.install_mode, InstallMode::Passive);
}

TEST(UpdaterSettings, ReadsEveryInstallMode) {
  const std::pair<const char*, InstallMode> modes[] = {{"basicUi", InstallMode::BasicUi},
                                                       {"quiet", InstallMode::Quiet},
                                                       {"passive", InstallMode::Passive}};
  for (const auto& [text, mode] : modes) {
    auto s = read_updater_settings(
        settings_with({{"windows", {{"installMode", text}, {"installerArgs", {"/D=x"}}}}}));
    ASSERT_TRUE(s.ok()) << text;
    EXPECT_EQ(s->windows.install_mode, mode);
    EXPECT_EQ(s->windows.installer_args, std::vector<std::string>{"/D=x"});
  }
}

// The same kind of address is refused in `RefusesBadSettings`; the flag alone makes the
// difference.
TEST(UpdaterSettings, AllowsPlainHttpOnlyWhenToldTo) {
  auto insecure =
      read_updater_settings(settings_with({{"endpoints", {"http://127.0.0.1:1/m.json"}},
                                           {"dangerousInsecureTransportProtocol", true}}));
  ASSERT_TRUE(insecure.ok()) << insecure.message();
  EXPECT_EQ(insecure->endpoints[0].href(), "http://127.0.0.1:1/m.json");
}

TEST(UpdaterSettings, RefusesBadSettings) {
  struct Case {
    json settings;
    const char* message;
  };
  const Case cases[] = {
      {json{{"endpoints", {"https://a/"}}}, "missing field `pubkey`"},
      {json::array(), "invalid type: sequence, expected the updater settings"},
      {settings_with({{"pubkey", 7}}), "invalid type: integer `7`, expected a string"},
      {settings_with({{"endpoints", {"http://updates.example.com/latest.json"}}}),
       kInsecureEndpoint},
      {settings_with({{"endpoints", {"https://a/", "ftp://b/"}}}), kInsecureEndpoint},
      {settings_with({{"endpoints", {"file:///etc/passwd"}}}), kInsecureEndpoint},
      {settings_with({{"endpoints", {"not a url"}}}), "relative URL without a base"},
      {settings_with({{"endpoints", "https://a/"}}),
       "invalid type: string \"https://a/\", expected a sequence"},
      {settings_with({{"windows", {{"installMode", "Quiet"}}}}),
       "unknown variant `Quiet`, expected one of `basicUi`, `quiet`, `passive`"},
      {settings_with({{"windows", {{"installMode", "silent"}}}}),
       "unknown variant `silent`, expected one of `basicUi`, `quiet`, `passive`"},
      {settings_with({{"requireSignedVersion", "yes"}}),
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const Case& c : cases) {
    auto s = read_updater_settings(c.settings);
    ASSERT_FALSE(s.ok()) << c.settings.dump();
    EXPECT_EQ(s.message(), c.message) << c.settings.dump();
  }
}

// Placeholders come in two spellings because URL parsing escapes braces in a path as `%7B` and
// `%7D` but leaves them alone in a query. Both must be replaced, and repeated ones too:
// `{{target}}-{{target}}` becomes `windows-windows`. The plus sign in the version turns into
// `%2B`, since a bare plus in a query is commonly read as a space.
TEST(EndpointTemplate, FillsBothSpellingsOfEveryVariable) {
  const TemplateValues values{"1.2.3+build.5", "windows", "x86_64", "nsis"};
  const std::pair<const char*, const char*> cases[] = {
      {"https://u.example/latest.json", "https://u.example/latest.json"},
      {"https://u.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D",
       "https://u.example/windows/x86_64/1.2.3%2Bbuild.5"},
      {"https://u.example/u?t={{target}}&a={{arch}}&v={{current_version}}&k={{bundle_type}}",
       "https://u.example/u?t=windows&a=x86_64&v=1.2.3%2Bbuild.5&k=nsis"},
      {"https://u.example/{{target}}-{{target}}/%7B%7Bbundle_type%7D%7D",
       "https://u.example/windows-windows/nsis"},
  };
  for (const auto& [endpoint, expected] : cases) {
    EXPECT_EQ(fill_endpoint_template(endpoint, values), expected) << endpoint;
  }
  // Encoding works on bytes, not characters: the two UTF-8 bytes `\xc3\xa9` become `%C3%A9`.
  // Control bytes and the plus sign are escaped as well, while letters, digits, dots and hyphens
  // stay as they are.
  EXPECT_EQ(percent_encode_version("1.0.0-\x01\x7f\xc3\xa9+x"), "1.0.0-%01%7F%C3%A9%2Bx");
}

// The order matters: the key with the installer kind comes first and the general one is the
// fallback. An `unknown` kind adds no suffix, which leaves the general key alone.
TEST(PlatformKeys, NamesTheWindowsNsisBuild) {
  EXPECT_EQ(platform_candidates(kTarget, kArch, kInstallerKind),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_candidates("windows", "x86_64", "unknown"),
            std::vector<std::string>{"windows-x86_64"});
}

TEST(ContentLength, ReadsOnlyPlainUnsignedNumbers) {
  // The largest accepted value is 2^64 - 1; one more gives nullopt rather than wrapping to 0. A
  // single leading plus and leading zeros are allowed, and `007` is decimal 7. A lone sign, a
  // minus, a trailing space, a separator or a hex prefix rejects the whole text instead of
  // yielding the digits read so far.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"0", 0},
      {"1000", 1000},
      {"+12", 12},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"12 ", std::nullopt},
      {"1,000", std::nullopt},
      {"0x10", std::nullopt},
      {"12\xc3\xa9", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_content_length(text), expected) << text;
  }
}

TEST(HttpStatus, DescribesCodesWithTheirStandardPhrase) {
  EXPECT_EQ(describe_status(404), "404 Not Found");
  EXPECT_EQ(describe_status(500), "500 Internal Server Error");
  EXPECT_EQ(describe_status(301), "301 Moved Permanently");
  EXPECT_EQ(describe_status(418), "418 I'm a teapot");
  // Codes without a standard phrase still keep their number, followed by a fixed placeholder.
  EXPECT_EQ(describe_status(299), "299 <unknown status code>");
  EXPECT_EQ(describe_status(599), "599 <unknown status code>");
}

TEST(UpdaterBuilder, FailsWithTheBuildTexts) {
  auto settings = read_updater_settings(settings_with(json::object()));
  ASSERT_TRUE(settings.ok());
  const auto version = *support::semver::Version::parse("0.2.51");

  // Works on a copy, because the later cases need `settings` with its endpoint intact.
  UpdaterSettings no_endpoints = *settings;
  no_endpoints.endpoints.clear();
  auto a =
      UpdaterBuilder(no_endpoints, version, std::filesystem::path("/opt/v/vantorelle")).build();
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.message(), kNoEndpoints);

  // The program path is passed as a result, so a failed lookup travels into the builder and comes
  // out of `build()` with its text unchanged.
  auto b = UpdaterBuilder(*settings, version, support::Error{"No such file or directory"}).build();
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.message(), "No such file or directory");

  auto c = UpdaterBuilder(*settings, version, std::filesystem::path("vantorelle")).build();
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.message(), kNoExtractPath);

  // `header()` returns the builder for chaining, so a bad name or value is reported by `build()`.
  // Line breaks must be refused because CR LF ends a header line, and the rest would be sent as a
  // separate header.
  auto d = UpdaterBuilder(*settings, version, std::filesystem::path("/opt/v/vantorelle"))
               .header("X-Bad\r\nInjected", "1")
               .build();
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.message(), "invalid HTTP header name: `X-Bad\r\nInjected`");
  auto e = UpdaterBuilder(*settings, version, std::filesystem::path("/opt/v/vantorelle"))
               .header("X-Ok", "a\r\nInjected: 1")
               .build();
  ASSERT_FALSE(e.ok());
  // The message names the header but does not repeat the refused value.
  EXPECT_EQ(e.message(), "invalid HTTP header value for `X-Ok`");

  auto ok = UpdaterBuilder(*settings, version, std::filesystem::path("/opt/v/vantorelle"))
                .timeout(std::chrono::seconds(30))
                .header("X-Channel", "stable")
                .build();
  ASSERT_TRUE(ok.ok()) << ok.message();
  // The extract path is the folder holding the program, so `/opt/v/vantorelle` gives `/opt/v`.
  EXPECT_EQ(ok->extract_path(), std::filesystem::path("/opt/v"));
  EXPECT_EQ(user_agent(), "updater/2.14.1");
}

}  // namespace
}  // namespace vantorelle::framework::updater

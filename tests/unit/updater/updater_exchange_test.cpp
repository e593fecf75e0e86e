// The updater against a real HTTPS server on 127.0.0.1, with a certificate authority and minisign
// keys made when the test starts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/updater/updater.h"
#include "support/base64/base64.h"
#include "support/command.h"
#include "support/signing.h"
#include "support/update_server.h"
#include "temp_folder.h"

namespace vantorelle::framework::updater {
namespace {

using nlohmann::json;
using testing::SignatureForm;
namespace base64 = support::base64;

// Shares one certificate authority, one set of signing keys and one server among all cases,
// because making them starts several processes. A typical case sets routes on the server, builds
// an updater pointing at them, runs the check and perhaps the download, and then asks the server
// which requests arrived. Separation between cases rests on path(), as routes and recorded
// requests live as long as the server.
class UpdaterExchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<testing::TempFolder>();
    // The certificates must exist before the server starts, as it is given their paths on its
    // command line. The signing keys go into the same folder.
    testing::run_command("sh " + testing::shell_quote(testing::fixture_path("make_test_ca.sh")) +
                         " " + testing::shell_quote(dir_->path().string()));
    keys_ = std::make_unique<testing::SigningKeys>(dir_->path());
    server_ = std::make_unique<testing::UpdateServer>(*dir_ / "server.crt", *dir_ / "server.key");
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the server that was started with files from the folder ends
    // before the folder object goes.
    server_.reset();
    keys_.reset();
    dir_.reset();
  }

  // A unique path per case, so cases never see each other's routes or requests.
  std::string path(const std::string& name) {
    // The running test's name becomes the first path segment, so this works only inside a test,
    // where current_test_info is not null.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("/") + info->name() + "/" + name;
  }

  // Adds the test authority to the default options, without which every request to the test server
  // would fail its certificate check. The short stall limit keeps the stalled download quick, and
  // its 500 milliseconds appear in that case's expected message.
  static TransportOptions transport() {
    TransportOptions t = default_transport_options();
    t.extra_ca_file = (*dir_ / "ca.crt").string();
    t.stall_limit = std::chrono::milliseconds(500);
    return t;
  }

  static UpdaterSettings settings(const std::vector<std::string>& endpoints) {
    // The key setting holds the whole public-key file encoded in base64, not just the key line.
    // With requireSignedVersion on, a download succeeds only if the signature's trusted comment
    // names a version, so the cases that expect success sign with version:1.2.3 or the like.
    json s = {{"endpoints", endpoints},
              {"pubkey", base64::encode(keys_->public_key())},
              {"requireSignedVersion", true},
              {"windows", {{"installMode", "quiet"}}}};
    auto read = read_updater_settings(s);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.message());
    // Falls back to default settings so that a failed result is not dereferenced; the expectation
    // above has already marked the test as failed.
    return read.ok() ? *read : UpdaterSettings{};
  }

  // Every updater built here claims to run version 0.2.51, which is the number the version
  // comparisons and the endpoint template rely on.
  static Updater updater(const std::vector<std::string>& endpoints,
                         TransportOptions options = transport(),
                         std::chrono::seconds timeout = std::chrono::seconds(30)) {
    auto built = UpdaterBuilder(settings(endpoints), *support::semver::Version::parse("0.2.51"),
                                std::filesystem::path("/opt/vantorelle/vantorelle"))
                     .timeout(timeout)
                     .transport(std::move(options))
                     .build();
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.message());
    return std::move(built).value();
  }

  // Setting a path again replaces its earlier behaviour. Loops depend on this when they serve one
  // manifest after another at the same address.
  void serve_json(const std::string& at, const json& manifest) {
    server_->route(
        at, {{"body", manifest.dump()}, {"headers", {{"Content-Type", "application/json"}}}});
  }

  // A package at `at` and its signature as the manifest carries it.
  std::string publish(const std::string& at, const std::string& bytes, const std::string& comment,
                      SignatureForm form = SignatureForm::Prehashed,
                      const std::string& key = "main") {
    // Commands to the server are JSON text, which cannot carry arbitrary bytes, so the package
    // travels as base64 and is served decoded.
    server_->route(at, {{"body_base64", base64::encode(bytes)}});
    // The signature file is text of several lines; the manifest carries all of it as one base64
    // string.
    return base64::encode(keys_->sign(bytes, comment, form, key));
  }

  static json one_platform(const std::string& version, const std::string& key,
                           const std::string& url, const std::string& signature) {
    return {{"version", version}, {"platforms", {{key, {{"url", url}, {"signature", signature}}}}}};
  }

  // Gives the message of a check that must fail. An unexpected success yields a marker text
  // instead, so the caller's comparison fails visibly without reading an error that is not there.
  static std::string check_failure(const Updater& u) {
    auto r = u.check();
    EXPECT_FALSE(r.ok());
    return r.ok() ? "<no failure>" : r.message();
  }

  // A check has three outcomes: an error, success without a newer version, and success with one.
  // Only the last is accepted here; otherwise an empty update is returned and the test goes on as
  // failed.
  static AvailableUpdate found(const Updater& u) {
    auto r = u.check();
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
    EXPECT_TRUE(r.ok() && r->has_value());
    return r.ok() && r->has_value() ? **r : AvailableUpdate{};
  }

  // Static because the suite's setup runs before any fixture object exists, and each case gets a
  // fixture object of its own.
  static std::unique_ptr<testing::TempFolder> dir_;
  static std::unique_ptr<testing::SigningKeys> keys_;
  static std::unique_ptr<testing::UpdateServer> server_;
};
std::unique_ptr<testing::TempFolder> UpdaterExchange::dir_;
std::unique_ptr<testing::SigningKeys> UpdaterExchange::keys_;
std::unique_ptr<testing::UpdateServer> UpdaterExchange::server_;

// --- the check --------------------------------------------------------------------------------

TEST_F(UpdaterExchange, FindsANewerReleaseForThePlainPlatformKey) {
  const json manifest = {
      {"version", "v1.2.3"},
      {"notes", "Faster start"},
      {"pub_date", "2024-05-06T07:08:09Z"},
      {"minimum_version", "0.1.0"},
      {"platforms",
       {{"windows-x86_64",
         {{"url", "https://packages.example/setup.exe"}, {"signature", "c2ln"}}}}}};
  serve_json(path("latest.json"), manifest);

  const AvailableUpdate u = found(updater({server_->url(path("latest.json"))}));
  // The announced v is dropped in the result, while manifest_json below still equals the manifest
  // as served, including minimum_version.
  EXPECT_EQ(u.version, "1.2.3");
  EXPECT_EQ(u.running_version, "0.2.51");
  EXPECT_EQ(u.download_url, "https://packages.example/setup.exe");
  EXPECT_EQ(u.signature, "c2ln");
  EXPECT_EQ(u.target, "windows-x86_64");
  EXPECT_EQ(u.notes, "Faster start");
  ASSERT_TRUE(u.date);
  EXPECT_EQ(u.date->to_string(), "2024-05-06T07:08:09Z");
  EXPECT_EQ(u.manifest_json, manifest);
  // The 30 seconds given to the builder limit the check and are not carried over into the update.
  EXPECT_FALSE(u.timeout);
  EXPECT_TRUE(u.restart_after_install);
  EXPECT_TRUE(u.settings.require_signed_version);
  EXPECT_EQ(u.settings.windows.install_mode, InstallMode::Quiet);
}

TEST_F(UpdaterExchange, PrefersTheInstallerKindKey) {
  // Both keys are listed, and the more specific one with the installer kind must supply the
  // address, the signature and the reported target.
  serve_json(
      path("m.json"),
      {{"version", "1.2.3"},
       {"platforms",
        {{"windows-x86_64", {{"url", "https://p.example/plain.exe"}, {"signature", "p"}}},
         {"windows-x86_64-nsis", {{"url", "https://p.example/nsis.exe"}, {"signature", "n"}}}}}});
  const AvailableUpdate u = found(updater({server_->url(path("m.json"))}));
  EXPECT_EQ(u.download_url, "https://p.example/nsis.exe");
  EXPECT_EQ(u.signature, "n");
  EXPECT_EQ(u.target, "windows-x86_64-nsis");
}

TEST_F(UpdaterExchange, FailsWhenNoCandidatePlatformIsListed) {
  // A manifest with a higher version but no matching key is an error, not a quiet "nothing newer".
  serve_json(path("m.json"),
             one_platform("1.2.3", "windows-aarch64", "https://p.example/arm.exe", "s"));
  EXPECT_EQ(check_failure(updater({server_->url(path("m.json"))})),
            "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were "
            "found in the response `platforms` object");
}

TEST_F(UpdaterExchange, OnlyAStrictlyHigherVersionIsNewer) {
  // A prerelease of the running version ranks below it, and one of a later version ranks above, so
  // 0.2.51-rc.1 is not newer and 0.3.0-alpha is. Build metadata counts as well: 0.2.51+build.1 is
  // taken as newer than the plain 0.2.51, although SemVer precedence ignores that part.
  const std::pair<const char*, bool> cases[] = {
      {"0.2.51", false},        {"v0.2.51", false},    {"0.2.50", false},
      {"0.2.51-rc.1", false},   {"0.1.99", false},     {"0.2.52", true},
      {"0.2.51+build.1", true}, {"0.3.0-alpha", true}, {"1.0.0", true},
  };
  // One updater serves all rounds; the route behind its endpoint is replaced each time, so every
  // check must fetch the manifest anew.
  const Updater u = updater({server_->url(path("m.json"))});
  for (const auto& [version, newer] : cases) {
    serve_json(path("m.json"), one_platform(version, "windows-x86_64", "https://p.example/s", "s"));
    auto r = u.check();
    // An equal or older version is still a successful check, only without a value.
    ASSERT_TRUE(r.ok()) << version << ": " << r.message();
    EXPECT_EQ(r->has_value(), newer) << version;
  }
}

TEST_F(UpdaterExchange, ServesEveryPlatformFromTopLevelPackage) {
  // The result is found with neither candidate key present, as a manifest without platforms
  // applies to every target.
  serve_json(path("m.json"),
             {{"version", "2.0.0"}, {"url", "https://p.example/all.zip"}, {"signature", "t"}});
  const AvailableUpdate u = found(updater({server_->url(path("m.json"))}));
  EXPECT_EQ(u.download_url, "https://p.example/all.zip");
  EXPECT_EQ(u.signature, "t");
}

TEST_F(UpdaterExchange, NoContentMeansNothingNewerAndEndsTheCheck) {
  server_->route(path("empty"), {{"status", 204}});
  // The second endpoint offers 9.0.0, so asking it would turn the result into an update. Both the
  // empty result and the empty request list show that the 204 stopped the search.
  serve_json(path("second"), one_platform("9.0.0", "windows-x86_64", "https://p.example/s", "s"));
  auto r = updater({server_->url(path("empty")), server_->url(path("second"))}).check();
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_FALSE(r->has_value());
  EXPECT_TRUE(server_->requests(path("second")).empty());
}

TEST_F(UpdaterExchange, EndpointStatusRules) {
  const std::string good = server_->url(path("good"));
  serve_json(path("good"), one_platform("1.2.3", "windows-x86_64", "https://p.example/s", "s"));
  server_->route(path("error"), {{"status", 500}, {"body", "oops"}});
  server_->route(path("missing"), {{"status", 404}});
  // Valid JSON whose version lacks the patch number. It fails when the manifest is read, which
  // lets the search go on, unlike the HTML body, which fails as JSON.
  serve_json(path("bad-manifest"), {{"version", "1.2"}});
  server_->route(path("html"), {{"body", "<html>maintenance</html>"}});
  // Port 1 on the loopback address is expected to have no listener, so the connection fails before
  // any HTTP exchange.
  const std::string refused = "https://127.0.0.1:1/nothing-listens";

  // Every endpoint answered with a failure status.
  EXPECT_EQ(check_failure(updater({server_->url(path("error")), server_->url(path("missing"))})),
            kNoValidManifest);
  // A later endpoint with a manifest makes up for earlier failures of every kind.
  EXPECT_EQ(found(updater({refused, server_->url(path("error")), server_->url(path("bad-manifest")),
                           good}))
                .version,
            "1.2.3");
  // The last remembered failure wins over a failure status after it.
  EXPECT_EQ(
      check_failure(updater({server_->url(path("bad-manifest")), server_->url(path("error"))})),
      "unexpected end of input while parsing patch version number");
  // Both endpoints leave an error to remember here, and the later one is reported. A failure
  // status, as in the pair before, does not displace a remembered error.
  EXPECT_EQ(check_failure(updater({server_->url(path("bad-manifest")), refused})),
            "error sending request for url (" + refused + ")");
  // A body that is not JSON ends the check at once.
  const std::size_t asked = server_->requests(path("good")).size();
  EXPECT_EQ(check_failure(updater({server_->url(path("html")), good})),
            "error decoding response body for url (" + server_->url(path("html")) + ")");
  // Compared with the count taken before, because an earlier step of this case has already fetched
  // the good manifest.
  EXPECT_EQ(server_->requests(path("good")).size(), asked);
}

TEST_F(UpdaterExchange, SendsTheHeadersOfTheExchange) {
  // The publish call among the arguments also sets the package route, so the manifest and the
  // package it points to are in place after this statement.
  serve_json(path("m.json"), one_platform("1.2.3", "windows-x86_64", server_->url(path("pkg")),
                                          publish(path("pkg"), "MZ", "version:1.2.3")));
  const Updater u = updater({server_->url(path("m.json"))});
  const AvailableUpdate update = found(u);
  // A null progress callback is allowed. The download has to succeed for the server to have a
  // package request to show.
  ASSERT_TRUE(u.download(update, nullptr).ok());

  // Requests are kept in order of arrival, so index 0 is the one the first updater sent.
  const json manifest_request = server_->requests(path("m.json")).at(0);
  EXPECT_EQ(manifest_request["method"], "GET");
  EXPECT_EQ(manifest_request["headers"]["accept"], "application/json");
  EXPECT_EQ(manifest_request["headers"]["user-agent"], "updater/2.14.1");
  const json package_request = server_->requests(path("pkg")).at(0);
  EXPECT_EQ(package_request["headers"]["accept"], "application/octet-stream");
  EXPECT_EQ(package_request["headers"]["user-agent"], "updater/2.14.1");

  // Configured headers go with both requests, and a configured Accept replaces the default.
  auto custom = UpdaterBuilder(settings({server_->url(path("m.json"))}),
                               *support::semver::Version::parse("0.2.51"),
                               std::filesystem::path("/opt/vantorelle/vantorelle"))
                    .header("X-Channel", "beta")
                    .header("accept", "application/x-manifest")
                    .transport(transport())
                    .build();
  ASSERT_TRUE(custom.ok());
  const AvailableUpdate custom_update = found(*custom);
  ASSERT_TRUE(custom->download(custom_update, nullptr).ok());
  // Index 1 is the second request for each path, the one sent by the updater with custom headers.
  // The names are looked up in lower case, as Node reports received headers that way.
  for (const char* p : {"m.json", "pkg"}) {
    const json headers = server_->requests(path(p)).at(1)["headers"];
    EXPECT_EQ(headers["x-channel"], "beta") << p;
    EXPECT_EQ(headers["accept"], "application/x-manifest") << p;
  }
}

TEST_F(UpdaterExchange, FillsTheEndpointTemplate) {
  // The placeholders expand to windows, x86_64, nsis and 0.2.51, in that order. The route exists
  // only under the expanded path, so finding an update proves that every placeholder was filled as
  // expected.
  const std::string served = path("windows/x86_64/nsis/0.2.51");
  serve_json(served, one_platform("1.2.3", "windows-x86_64", "https://p.example/s", "s"));
  const std::string endpoint =
      server_->url(path("{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}"));
  EXPECT_EQ(found(updater({endpoint})).version, "1.2.3");
  EXPECT_EQ(server_->requests(served).size(), 1u);
}

TEST_F(UpdaterExchange, TrustsOnlyTheConfiguredAuthorities) {
  serve_json(path("m.json"), one_platform("1.2.3", "windows-x86_64", "https://p.example/s", "s"));
  const std::string url = server_->url(path("m.json"));
  TransportOptions system_only = transport();
  system_only.extra_ca_file.clear();
  // The server counts failed handshakes over its whole life, across cases, so only the difference
  // tells anything here.
  const int refused_before = server_->tls_errors();
  EXPECT_EQ(check_failure(updater({url}, system_only)),
            "error sending request for url (" + url + ")");
  EXPECT_EQ(server_->tls_errors(), refused_before + 1);

  // A second server with a certificate the configured authority does not vouch for. Its counter
  // starts with it, which is why the expectation below can name an exact 1.
  testing::UpdateServer stranger(*dir_ / "other-server.crt", *dir_ / "other-server.key");
  stranger.route("/m.json", {{"body", "{}"}});
  EXPECT_EQ(check_failure(updater({stranger.url("/m.json")})),
            "error sending request for url (" + stranger.url("/m.json") + ")");
  EXPECT_EQ(stranger.tls_errors(), 1);
  // The handshake failed before any HTTP was sent, so neither the path nor the headers reached the
  // server.
  EXPECT_TRUE(stranger.requests("/m.json").empty());

  // A certificate of the trusted authority, but for another name.
  testing::UpdateServer misnamed(*dir_ / "wrong-name.crt", *dir_ / "wrong-name.key");
  misnamed.route("/m.json", {{"body", "{}"}});
  EXPECT_EQ(check_failure(updater({misnamed.url("/m.json")})),
            "error sending request for url (" + misnamed.url("/m.json") + ")");
  // The connection must be given up before the request is sent, even though the certificate comes
  // from an accepted authority.
  EXPECT_TRUE(misnamed.requests("/m.json").empty());
}

TEST_F(UpdaterExchange, DangerousSettingsRelaxOnlyWhatTheyName) {
  testing::UpdateServer stranger(*dir_ / "other-server.crt", *dir_ / "other-server.key");
  testing::UpdateServer misnamed(*dir_ / "wrong-name.crt", *dir_ / "wrong-name.key");
  const json manifest = one_platform("1.2.3", "windows-x86_64", "https://p.example/s", "s");
  stranger.route("/m.json", {{"body", manifest.dump()}});
  misnamed.route("/m.json", {{"body", manifest.dump()}});

  // Checks one endpoint with exactly one of the two flags set, so a success can be put down to
  // that flag. The transport still trusts the test authority in both cases.
  const auto relaxed = [&](const char* flag, const std::string& endpoint) {
    UpdaterSettings s = settings({endpoint});
    if (std::string(flag) == "certs")
      s.dangerous_accept_invalid_certs = true;
    if (std::string(flag) == "hostnames")
      s.dangerous_accept_invalid_hostnames = true;
    auto built = UpdaterBuilder(s, *support::semver::Version::parse("0.2.51"),
                                std::filesystem::path("/opt/vantorelle/vantorelle"))
                     .transport(transport())
                     .build();
    EXPECT_TRUE(built.ok());
    return built->check();
  };
  // Ignoring host names admits the misnamed certificate but still refuses one from an unknown
  // authority. Only accepting invalid certificates lets the stranger through.
  EXPECT_TRUE(relaxed("hostnames", misnamed.url("/m.json")).ok());
  EXPECT_FALSE(relaxed("hostnames", stranger.url("/m.json")).ok());
  EXPECT_TRUE(relaxed("certs", stranger.url("/m.json")).ok());
}

TEST_F(UpdaterExchange, TimeLimitCoversTheWholeManifestRequest) {
  const std::string slow_head = server_->url(path("slow-head"));
  // The answer is held back for 3 seconds against a limit of 1, so time runs out before any
  // response head arrives and the failure counts as one of sending.
  server_->route(path("slow-head"), {{"body", "{}"}, {"delay_ms", 3000}});
  EXPECT_EQ(check_failure(updater({slow_head}, transport(), std::chrono::seconds(1))),
            "error sending request for url (" + slow_head + ")");

  const std::string slow_body = server_->url(path("slow-body"));
  // The response starts and its body stops after 5 bytes, so the same limit now ends the reading
  // of the body and the message changes accordingly. It lacks the stall text that a package
  // download adds.
  server_->route(path("slow-body"), {{"body", R"({"version":"1.2.3"})"}, {"stall_after", 5}});
  EXPECT_EQ(check_failure(updater({slow_body}, transport(), std::chrono::seconds(1))),
            "request or response body error for url (" + slow_body + ")");
}

TEST_F(UpdaterExchange, RefusesAnOversizedManifest) {
  // Announced as one byte over 16 MiB: refused before the body.
  const std::string announced = server_->url(path("announced"));
  // The body is really 2 bytes long. Reporting the size limit rather than a broken connection
  // shows that the announced length alone decided.
  server_->route(path("announced"),
                 {{"body", "{}"}, {"content_length", "16777217"}, {"reset_after", 2}});
  EXPECT_EQ(check_failure(updater({announced})),
            "request or response body error for url (" + announced +
                "): the manifest is larger than the limit of 16777216 bytes");

  // Sent without a length, counted as it arrives.
  TransportOptions small = transport();
  small.max_manifest_bytes = 1000;
  const std::string streamed = server_->url(path("streamed"));
  // With no length announced, the limit is reached by counting: ten chunks of 100 bytes make 1000,
  // which is still allowed, and the eleventh goes over. The body is only spaces, so the message
  // also shows that the limit is applied before JSON parsing.
  server_->route(
      path("streamed"),
      {{"body", std::string(2000, ' ')}, {"content_length", "none"}, {"chunk_size", 100}});
  EXPECT_EQ(check_failure(updater({streamed}, small)),
            "request or response body error for url (" + streamed +
                "): the manifest is larger than the limit of 1000 bytes");
}

TEST_F(UpdaterExchange, FollowsRedirectsOnlyToHttpAndHttps) {
  serve_json(path("moved"), one_platform("1.2.3", "windows-x86_64", "https://p.example/s", "s"));
  // The Location value is a bare path, so it has to be resolved against the address of the
  // redirecting response.
  server_->route(path("start"), {{"status", 302}, {"headers", {{"Location", path("moved")}}}});
  EXPECT_EQ(found(updater({server_->url(path("start"))})).version, "1.2.3");

  const std::string to_file = server_->url(path("to-file"));
  // The scheme of the redirect target is checked before it is followed. The message names the
  // address that was asked for, not the target.
  server_->route(path("to-file"),
                 {{"status", 302}, {"headers", {{"Location", "file:///etc/passwd"}}}});
  EXPECT_EQ(check_failure(updater({to_file})),
            "error following redirect for url (" + to_file + ")");

  const std::string loop = server_->url(path("loop"));
  // The route redirects to itself, so only a bound on redirects can end the request; that ends in
  // the same message as a refused target.
  server_->route(path("loop"), {{"status", 302}, {"headers", {{"Location", path("loop")}}}});
  EXPECT_EQ(check_failure(updater({loop})), "error following redirect for url (" + loop + ")");
}

// --- the download -----------------------------------------------------------------------------

struct Progress {
  // Records what a download reports: the sum of the chunk sizes, the number of calls, and the
  // total length given with each call, which is empty when the server sent none.
  std::uint64_t received = 0;
  std::size_t calls = 0;
  std::vector<std::optional<std::uint64_t>> lengths;
  // The returned function holds a pointer to this object, which must therefore stay in place and
  // alive until the download returns.
  DownloadProgress callback() {
    return [this](std::size_t chunk, std::optional<std::uint64_t> length) {
      received += chunk;
      ++calls;
      lengths.push_back(length);
    };
  }
};

// Gives the same bytes for the same size, so signatures and comparisons are repeatable. The values
// step by 131 modulo 251 and repeat only after 251 bytes: index 2 gives 269 % 251 = 18 and index 3
// gives 149. The size must be at least 2, since the first two bytes are overwritten with MZ.
std::string package_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  return bytes;
}

TEST_F(UpdaterExchange, DownloadsAndVerifiesBothSignatureForms) {
  const std::string bytes = package_of(300000);
  for (SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    const std::string at = path(form == SignatureForm::Legacy ? "legacy.exe" : "prehashed.exe");
    const std::string sig = publish(at, bytes, "timestamp:1\tversion:1.2.3", form);
    // The manifest says v1.2.3 and the signature 1.2.3; the two are compared as versions, so the
    // prefix makes no difference.
    serve_json(path("m.json"), one_platform("v1.2.3", "windows-x86_64", server_->url(at), sig));
    const Updater u = updater({server_->url(path("m.json"))});
    const AvailableUpdate update = found(u);

    Progress progress;
    auto package = u.download(update, progress.callback());
    ASSERT_TRUE(package.ok()) << package.message();
    EXPECT_EQ(std::string(package->begin(), package->end()), bytes);
    EXPECT_EQ(progress.received, bytes.size());
    // How many pieces the body arrives in depends on the network, so only the sum of the sizes is
    // exact.
    EXPECT_GE(progress.calls, 1u);
    for (const auto& length : progress.lengths)
      EXPECT_EQ(length, bytes.size());

    // The download has already checked the signature. Verifying the unchanged bytes again must
    // still pass, which ties the failure below to the single flipped bit.
    EXPECT_TRUE(u.verify(update, *package).ok());
    (*package)[1000] ^= 1;
    auto altered = u.verify(update, *package);
    ASSERT_FALSE(altered.ok());
    EXPECT_EQ(altered.message(), "The signature verification failed");
  }
}

TEST_F(UpdaterExchange, DownloadsABodyWithoutContentLength) {
  const std::string bytes = package_of(100000);
  // Signed directly instead of through publish, because the route needs additional members for
  // sending without a length.
  const std::string sig = base64::encode(keys_->sign(bytes, "version:1.2.3"));
  server_->route(
      path("chunked.exe"),
      {{"body_base64", base64::encode(bytes)}, {"content_length", "none"}, {"chunk_size", 7000}});
  serve_json(path("m.json"),
             one_platform("1.2.3", "windows-x86_64", server_->url(path("chunked.exe")), sig));
  const Updater u = updater({server_->url(path("m.json"))});

  Progress progress;
  auto package = u.download(found(u), progress.callback());
  ASSERT_TRUE(package.ok()) << package.message();
  EXPECT_EQ(package->size(), bytes.size());
  EXPECT_EQ(progress.received, bytes.size());
  // Without a Content-Length there is no total to report, and every call has to say so instead of
  // passing a guess or zero.
  for (const auto& length : progress.lengths)
    EXPECT_EQ(length, std::nullopt);
}

TEST_F(UpdaterExchange, DownloadFailuresCarryTheirTexts) {
  const std::string bytes = package_of(50000);
  // The signature fits the whole package, so a failure in this case comes from the transfer and
  // not from verification.
  const std::string good_sig = base64::encode(keys_->sign(bytes, "version:1.2.3"));
  server_->route(path("gone"), {{"status", 404}, {"body", "not here"}});
  server_->route(path("odd"), {{"status", 599}});
  // The connection breaks after 20000 of the 50000 bytes, then in the next route before the first
  // body byte. Both count as body errors because the response head had already arrived.
  server_->route(path("reset"), {{"body_base64", base64::encode(bytes)}, {"reset_after", 20000}});
  server_->route(path("head-only"), {{"body_base64", base64::encode(bytes)}, {"reset_after", 0}});
  server_->route(path("stalled"), {{"body_base64", base64::encode(bytes)}, {"stall_after", 20000}});

  struct Case {
    std::string url;
    std::string message;
  };
  // The status messages carry the standard reason phrase, or a fixed text for a number without
  // one, such as 599. The file address fails while the request is being built, so nothing is sent
  // for it.
  const Case cases[] = {
      {server_->url(path("gone")), "`Download request failed with status: 404 Not Found`"},
      {server_->url(path("odd")),
       "`Download request failed with status: 599 <unknown status code>`"},
      {server_->url(path("reset")),
       "request or response body error for url (" + server_->url(path("reset")) + ")"},
      {server_->url(path("head-only")),
       "request or response body error for url (" + server_->url(path("head-only")) + ")"},
      {server_->url(path("stalled")), "request or response body error for url (" +
                                          server_->url(path("stalled")) +
                                          "): no data arrived for 500 milliseconds"},
      {"https://127.0.0.1:1/refused",
       "error sending request for url (https://127.0.0.1:1/refused)"},
      {"file:///etc/passwd",
       "builder error for url (file:///etc/passwd): only http and https addresses are fetched"},
  };
  serve_json(path("m.json"),
             one_platform("1.2.3", "windows-x86_64", "https://p.example/x", good_sig));
  const Updater u = updater({server_->url(path("m.json"))});
  AvailableUpdate update = found(u);
  for (const Case& c : cases) {
    // The download takes its address from the update object, so one check serves all cases and the
    // address in the manifest is never fetched.
    update.download_url = c.url;
    Progress progress;
    auto r = u.download(update, progress.callback());
    ASSERT_FALSE(r.ok()) << c.url;
    EXPECT_EQ(r.message(), c.message) << c.url;
  }
}

TEST_F(UpdaterExchange, RefusesAnOversizedPackage) {
  TransportOptions small = transport();
  small.max_package_bytes = 10000;
  const std::string bytes = package_of(20000);
  const std::string sig = base64::encode(keys_->sign(bytes, "version:1.2.3"));
  // No length option is given here, in contrast to the next route, so the size is known before the
  // body and the package can be refused at once.
  server_->route(path("announced"), {{"body_base64", base64::encode(bytes)}});
  // Three chunks make 9000 bytes and stay within the limit; the fourth would bring 12000.
  server_->route(
      path("streamed"),
      {{"body_base64", base64::encode(bytes)}, {"content_length", "none"}, {"chunk_size", 3000}});
  serve_json(path("m.json"), one_platform("1.2.3", "windows-x86_64", "https://p.example/x", sig));
  const Updater u = updater({server_->url(path("m.json"))}, small);
  AvailableUpdate update = found(u);
  for (const char* p : {"announced", "streamed"}) {
    update.download_url = server_->url(path(p));
    Progress progress;
    auto r = u.download(update, progress.callback());
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.message(), "request or response body error for url (" + update.download_url +
                               "): the package is larger than the limit of 10000 bytes");
    // Data that would pass the limit must be refused before it is reported, so progress stays at
    // or below 10000 even for the streamed body.
    EXPECT_LE(progress.received, 10000u) << p;
  }
}

TEST_F(UpdaterExchange, SignatureRulesApplyToTheDownload) {
  const std::string bytes = package_of(20000);
  struct Case {
    std::string comment;
    SignatureForm form;
    std::string key;
    std::string announced;
    std::string message;  // empty: accepted
  };
  // The version in the trusted comment is compared with the announced one, with or without a
  // leading v on either side. The 1.2.4 row has a good signature by the right key and is refused
  // for the version alone. The row signed with the key "other" is checked against the public key
  // of "main", which is what settings() configures.
  const Case cases[] = {
      {"timestamp:1\tversion:v1.2.3", SignatureForm::Prehashed, "main", "1.2.3", ""},
      {"version:1.2.3", SignatureForm::Legacy, "main", "v1.2.3", ""},
      {"timestamp:1\tfile:setup.exe", SignatureForm::Prehashed, "main", "1.2.3",
       "The update signature does not specify the version it was signed for, which "
       "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
       "`requireSignedVersion`."},
      {"version:1.2.4", SignatureForm::Prehashed, "main", "1.2.3",
       "The update was signed for version 1.2.4 but the update endpoint announced version 1.2.3. "
       "The endpoint response may have been tampered with to force installing a different "
       "release."},
      {"version:1.2.3", SignatureForm::Prehashed, "other", "1.2.3",
       "The signature was created with a different key than the one provided"},
  };
  for (const Case& c : cases) {
    // The route name ends with the last five characters of the comment, so a comment must have at
    // least that many. The first two rows share a name, which is harmless: the later one replaces
    // the route with the same bytes.
    const std::string at = path("pkg-" + c.key + c.comment.substr(c.comment.size() - 5));
    const std::string sig = publish(at, bytes, c.comment, c.form, c.key);
    serve_json(path("m.json"), one_platform(c.announced, "windows-x86_64", server_->url(at), sig));
    const Updater u = updater({server_->url(path("m.json"))});
    // The check succeeds in every row. The signature is first judged during the download, so a bad
    // one shows up there.
    auto r = u.download(found(u), nullptr);
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << c.comment << ": " << (r.ok() ? "" : r.message());
    } else {
      ASSERT_FALSE(r.ok()) << c.comment;
      EXPECT_EQ(r.message(), c.message) << c.comment;
    }
  }
}

TEST_F(UpdaterExchange, RefusesASignatureThatIsNotBase64OrNotText) {
  const std::string bytes = package_of(1000);
  server_->route(path("pkg"), {{"body_base64", base64::encode(bytes)}});
  // These two bytes encode to proper base64 but do not form valid UTF-8 when decoded, which
  // separates the second failure from the first.
  const std::string not_text = base64::encode(std::string_view("\xff\xfe"));
  // Symbol 32 is the space in "not base64!", which stands at offset 3 after the letters n, o and
  // t.
  const std::pair<std::string, std::string> cases[] = {
      {"not base64!", "Invalid symbol 32, offset 3."},
      {not_text, "The signature " + not_text +
                     " could not be decoded, please check if it is a valid base64 string. The "
                     "signature must be the contents of the `.sig` file generated by the "
                     "framework's bundler, as a string."},
  };
  for (const auto& [signature, message] : cases) {
    // Reading the manifest takes the signature as any string, so both values get through the check
    // and are refused only when download decodes them.
    serve_json(path("m.json"),
               one_platform("1.2.3", "windows-x86_64", server_->url(path("pkg")), signature));
    const Updater u = updater({server_->url(path("m.json"))});
    auto r = u.download(found(u), nullptr);
    ASSERT_FALSE(r.ok()) << signature;
    EXPECT_EQ(r.message(), message);
  }
}

}  // namespace
}  // namespace vantorelle::framework::updater

// The update road with the real program: the first check right after the first launch, the download
// with its statuses, the signature check, and installing on the service's request, at exit, and a
// failed install that restarts the program. The update server is a real HTTPS server on 127.0.0.1,
// the package is signed at test time with the minisign tool, and the "installer" is a script that
// records how it was started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "program_run.h"
#include "staged_install.h"
#include "x_session.h"

namespace vantorelle::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

const std::string pki = VANTORELLE_UPDATE_TEST_PKI;
const int port = VANTORELLE_UPDATE_TEST_PORT;
const std::string manifest_path = "/downloads/vantorelle/update/latest.json";

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The scriptable HTTPS server of the updater's fixtures, on the port the test build trusts.
class UpdateServer {
 public:
  UpdateServer() {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
      throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[1]);
      ::close(out[0]);
      std::string script = source_dir() + "/tests/fixtures/updater/update_server.cjs";
      std::string cert = pki + "/server.crt", key = pki + "/server.key",
                  where = std::to_string(port);
      ::execlp("node", "node", script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(),
               "--port", where.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    ready_ = nlohmann::json::parse(read_line(), nullptr, false);
  }
  ~UpdateServer() {
    ::close(to_);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(from_);
  }
  bool listening() const { return ready_.is_object() && ready_.value("port", 0) == port; }

  nlohmann::json command(const nlohmann::json& request) {
    std::string line = request.dump() + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return {};
    return nlohmann::json::parse(read_line(), nullptr, false);
  }
  void route(const std::string& path, nlohmann::json behaviour) {
    behaviour["op"] = "route";
    behaviour["path"] = path;
    command(behaviour);
  }

 private:
  std::string read_line() {
    std::string line;
    char c;
    while (::read(from_, &c, 1) == 1 && c != '\n')
      line.push_back(c);
    return line;
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  nlohmann::json ready_;
};

class UpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    become_subreaper();
    // The authority the test build trusts, made anew where the build expects it.
    run_command({"sh", source_dir() + "/tests/fixtures/updater/make_test_ca.sh", pki});
  }

  UpdateTest() {
    std::string pattern = "/tmp/vantorelle-update-XXXXXX";
    work = ::mkdtemp(pattern.data());
    fs::create_directories(work / "runtime", ignored);
    fs::permissions(work / "runtime", fs::perms::owner_all, ignored);
  }
  ~UpdateTest() override {
    for (const auto& child : child_processes(x.processes())) {
      ::kill(std::stoi(child), SIGKILL);  // a restarted copy, for instance
    }
    fs::remove_all(work, ignored);
  }

  // Publishes release `version` whose package holds `content`, signed for `signed_version`.
  void publish(const std::string& version, const std::string& content,
               const std::string& signed_version, const std::string& minimum = "") {
    fs::path package = work / "setup.exe";
    std::ofstream(package, std::ios::binary) << content;
    std::string comment = "timestamp:1766100000\tfile:setup.exe";
    if (!signed_version.empty())
      comment += "\tversion:" + signed_version;
    auto signed_ok =
        run_command({"minisign", "-S", "-s", pki + "/keys/main.key", "-m", package.string(), "-x",
                     (work / "setup.exe.minisig").string(), "-t", comment});
    ASSERT_EQ(signed_ok.exit_code, 0);
    auto signature = run_command({"base64", "-w0", (work / "setup.exe.minisig").string()});
    nlohmann::json manifest = {
        {"version", "v" + version},
        {"notes", "test release"},
        {"pub_date", "2026-12-19T04:00:00Z"},
        {"platforms",
         {{"windows-x86_64",
           {{"url", "https://127.0.0.1:" + std::to_string(port) + "/packages/setup.exe"},
            {"signature", signature.output}}}}}};
    if (!minimum.empty())
      manifest["minimum_version"] = minimum;
    server.route(manifest_path, {{"body", manifest.dump()}});
    server.route("/packages/setup.exe", {{"body_file", package.string()}});
  }

  // A package that is a shell script (its first bytes make it an installer executable) writing
  // its arguments, one a line, to `record`.
  std::string installer_script() const {
    return "MZ=1\nprintf '%s\\n' \"$@\" > '" + (work / "installer-argv.txt").string() + "'\n";
  }

  ProgramRun start(const StagedInstall& install, std::map<std::string, std::string> extra = {}) {
    auto environment = x.environment();
    environment["FIXTURE_LOG"] = install.log_file().string();
    environment["XDG_RUNTIME_DIR"] = (work / "runtime").string();
    environment["TMPDIR"] = work.string();
    environment.merge(extra);
    return ProgramRun({{install.program().string()}, environment, {}, {}});
  }

  static std::vector<std::string> statuses(const StagedInstall& install) {
    std::vector<std::string> lines;
    for (auto& event : install.events_named("stdin"))
      lines.push_back(event["line"]);
    return lines;
  }

  bool wait_for_status(const StagedInstall& install, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      for (const auto& line : statuses(install)) {
        if (line.find(text) != std::string::npos)
          return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::vector<std::string> installer_argv() const {
    std::istringstream text(read_file(work / "installer-argv.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
      lines.push_back(line);
    return lines;
  }

  std::error_code ignored;
  XSession x;
  fs::path work;
  UpdateServer server;
};

TEST_F(UpdateTest, AReleaseIsDownloadedVerifiedAndInstalledOnTheServicesRequest) {
  ASSERT_TRUE(server.listening()) << "the update test port " << port << " is taken";
  publish("1.0.0", installer_script(), "1.0.0", "1.0.0");
  StagedInstall install(false, "vantorelle-update-test");
  ProgramRun program = start(install, {{"FIXTURE_INSTALL_ON_READY", "1"}});

  auto code = program.wait_for_exit(60s);
  ASSERT_TRUE(code) << program.standard_error();
  EXPECT_EQ(*code, 0) << program.standard_error();
  EXPECT_THAT(installer_argv(), ElementsAre("/S", "/UPDATE", "/R", "/ARGS"));

  auto lines = statuses(install);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "{\"update\":{\"phase\":\"checking\"}}");
  EXPECT_EQ(lines[1],
            "{\"update\":{\"mandatory\":true,\"percent\":0,\"phase\":\"downloading\","
            "\"version\":\"1.0.0\"}}");
  EXPECT_THAT(lines, ::testing::Contains("{\"update\":{\"mandatory\":true,\"percent\":100,"
                                         "\"phase\":\"ready\",\"version\":\"1.0.0\"}}"));
  // "installing" is written to the service just before it is stopped, so whether the service still
  // reads it is a race it may lose; when it does read it, nothing comes after it.
  const std::string installing = "{\"update\":{\"phase\":\"installing\",\"version\":\"1.0.0\"}}";
  auto at = std::find(lines.begin(), lines.end(), installing);
  if (at != lines.end()) {
    EXPECT_EQ(at + 1, lines.end());
  }
  // The installer was written where the updater names it.
  bool found = false;
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.path().filename().string().rfind("Vantorelle-1.0.0-updater-", 0) == 0) {
      found = fs::exists(entry.path() / "Vantorelle-1.0.0-installer.exe");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(UpdateTest, APendingReleaseIsInstalledQuietlyWhenTheWindowIsClosed) {
  ASSERT_TRUE(server.listening());
  publish("1.0.0", installer_script(), "1.0.0");
  StagedInstall install(false, "vantorelle-update-test");
  ProgramRun program = start(install);
  ASSERT_TRUE(wait_for_status(install, "\"phase\":\"ready\"")) << program.standard_error();
  auto ids = windows_of(x, program.pid());
  ASSERT_EQ(ids.size(), 1u);
  run_command({"wmctrl", "-i", "-c", ids[0]}, x.environment());
  auto code = program.wait_for_exit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << program.standard_error();
  EXPECT_THAT(installer_argv(), ElementsAre("/S", "/UPDATE"));
}

TEST_F(UpdateTest, AReleaseSignedForAnotherVersionIsRefusedWithBothVersions) {
  ASSERT_TRUE(server.listening());
  publish("1.0.0", installer_script(), "1.0.1");
  StagedInstall install(false, "vantorelle-update-test");
  ProgramRun program = start(install);
  ASSERT_TRUE(wait_for_status(install, "\"phase\":\"error\"")) << program.standard_error();
  const std::string message =
      "The update was signed for version 1.0.1 but the update endpoint announced version 1.0.0. "
      "The endpoint response may have been tampered with to force installing a different release.";
  EXPECT_THAT(statuses(install).back(), HasSubstr(message));
  EXPECT_THAT(program.standard_error(), HasSubstr("vantorelle: update check failed: " + message));
  EXPECT_TRUE(program.running());
}

TEST_F(UpdateTest, AnInstallThatFailsIsReportedAndTheProgramStartsAgain) {
  ASSERT_TRUE(server.listening());
  publish("1.0.0", "not an installer\n", "1.0.0");
  StagedInstall install(false, "vantorelle-update-test");
  ProgramRun program = start(install, {{"FIXTURE_INSTALL_ON_READY", "1"}});
  auto code = program.wait_for_exit(60s);
  ASSERT_TRUE(code) << program.standard_error();
  EXPECT_EQ(*code, 0);
  EXPECT_THAT(program.standard_error(),
              HasSubstr("vantorelle: could not install the update: invalid updater binary format"));
  // The program started again: its new copy launches the service anew.
  EXPECT_TRUE(install.wait_for_events("start", 2, 30000)) << program.standard_error();
}

}  // namespace
}  // namespace vantorelle::testing

// The real program with a real node service from a staged installation: the command line, the
// window following the service's page, the link hand-off, relaunching and giving up, and the exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "commands.h"
#include "probe_client.h"
#include "program_run.h"
#include "staged_install.h"
#include "x_session.h"

namespace vantorelle::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ServiceTest : public ::testing::Test {
 protected:
  // Descendants orphaned when the program ends are then reparented to the test process, which is
  // what lets wait_for_no_children find leftovers at the end of a test.
  static void SetUpTestSuite() { become_subreaper(); }

  // merge() adds only names that are still absent, so extra can bring in FIXTURE_MODE but cannot
  // replace the display variables, the probe socket or the log file set above it.
  ProgramRun start(const StagedInstall& install, std::map<std::string, std::string> extra = {}) {
    auto environment = x.environment();
    environment["VANTORELLE_TEST_PROBE"] = socket;
    environment["FIXTURE_LOG"] = install.log_file().string();
    environment.merge(extra);
    return ProgramRun({{install.program().string()}, environment, {}, {}});
  }

  // The address the fixture service announced.
  std::string service_url(const StagedInstall& install) {
    // On a timeout the result is an empty string instead of a test failure, so callers check for
    // it and can print the program's standard error.
    if (!install.wait_for_events("url", 1, 20000))
      return "";
    // The latest event is the one that counts, since every launch of the service may announce
    // another address.
    return install.events_named("url").back()["url"];
  }

  // The answer is JSON text, so an address comes back inside double quotes; the comparisons below
  // add those quotes to the expected value.
  std::string location() { return probe(socket, "location.href").value_or("(no answer)"); }

  void click(const std::string& id) {
    // click() itself gives undefined, so the trailing 1 gives the expression a value that can be
    // sent back.
    probe(socket, "document.getElementById('" + id + "').click(), 1");
  }

  // The log also holds requests that are not posts, so the hand-offs are filtered out of it, in
  // the order they were logged.
  std::vector<nlohmann::json> posts(const StagedInstall& install) {
    std::vector<nlohmann::json> found;
    for (auto& request : install.events_named("request")) {
      if (request["method"] == "POST")
        found.push_back(request);
    }
    return found;
  }

  XSession x;
  // The process id keeps test processes that run side by side apart; tests within one process
  // reuse the path one after another.
  std::string socket = "/tmp/vantorelle-probe-" + std::to_string(::getpid()) + "-service";
};

TEST_F(ServiceTest, LaunchesTheInstalledRuntimeWithTheServiceCommandLine) {
  StagedInstall install(true);
  // Declared after install and so destroyed first: the program is stopped before its installation
  // object goes away.
  ProgramRun program = start(install);
  ASSERT_FALSE(service_url(install).empty()) << program.standard_error();
  const std::string dir = install.dir().string();
  // ElementsAre compares the whole list in order, so an added, missing or moved argument fails the
  // test.
  EXPECT_THAT(install.runtime_argv(),
              ElementsAre(dir + "/runtime/node", "--no-warnings", dir + "/bin/vantorelle.cjs",
                          "app", "--port", "0", "--exit-with-parent"));
  // What the service writes on its standard error reaches the shell's, marked as the core's.
  EXPECT_TRUE(program.wait_for_stderr("vantorelle-core: fixture service started\n", 5s))
      << program.standard_error();
}

TEST_F(ServiceTest, TheWindowFollowsTheAnnouncedAddressAndTheServiceHearsTheUpdater) {
  StagedInstall install(false);
  ProgramRun program = start(install);
  const std::string url = service_url(install);
  ASSERT_FALSE(url.empty()) << program.standard_error();
  EXPECT_EQ(probe_until(socket, "location.href", "\"" + url + "\"", 20s), "\"" + url + "\"");
  EXPECT_EQ(probe_until(socket, "document.getElementById('ready') !== null", "true", 10s), "true");
  // The first status of the process: the check that starts with the first launch.
  ASSERT_TRUE(install.wait_for_events("stdin", 1, 10000));
  EXPECT_EQ(install.events_named("stdin").front()["line"], "{\"update\":{\"phase\":\"checking\"}}");
}

TEST_F(ServiceTest, ALinkToAnotherOriginIsHandedToTheServiceAndAnotherPathIsRefused) {
  StagedInstall install(false);
  ProgramRun program = start(install);
  const std::string url = service_url(install);
  // The links are clicked by element id, so the page has to be there before the first click.
  ASSERT_EQ(probe_until(socket, "document.getElementById('ready') !== null", "true", 20s), "true")
      << program.standard_error();

  click("external");
  // The count covers every logged request: of these two, one is the post and the other is not, as
  // the check for a single post shows.
  ASSERT_TRUE(install.wait_for_events("request", 2, 10000));
  // A second, unwanted post would come slightly later; without the pause the exact count could
  // pass too early.
  std::this_thread::sleep_for(300ms);
  auto handed = posts(install);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0]["path"], "/api/open-url");
  EXPECT_EQ(handed[0]["contentType"], "application/json");
  // Query, percent escapes and fragment must arrive unchanged.
  EXPECT_EQ(handed[0]["body"], "{\"url\":\"https://example.org/some/path?x=1&y=%22q%22#frag\"}");
  EXPECT_EQ(location(), "\"" + url + "\"");

  // Another port of the same host is another origin too.
  click("other-port");
  ASSERT_TRUE(install.wait_for_events("request", 3, 10000));
  std::this_thread::sleep_for(300ms);
  handed = posts(install);
  ASSERT_EQ(handed.size(), 2u);
  // Only the start is compared, because the port is left open here.
  EXPECT_THAT(handed[1]["body"].get<std::string>(), HasSubstr("\"url\":\"http://127.0.0.1:"));

  // Another path of the service's own origin: refused, and nothing is posted.
  click("internal");
  // A refusal leaves no event to wait for, so the test gives a wrong request a full second to show
  // up.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(posts(install).size(), 2u);
  EXPECT_EQ(location(), "\"" + url + "\"");
  for (auto& request : install.events_named("request"))
    EXPECT_NE(request["path"], "/notes");
}

TEST_F(ServiceTest, NavigationsInsideAFrameAreNeverHandedToTheService) {
  StagedInstall install(false);
  ProgramRun program = start(install);
  const std::string url = service_url(install);
  ASSERT_EQ(probe_until(socket, "document.getElementById('ready') !== null", "true", 20s), "true")
      << program.standard_error();
  const std::string other = install.events_named("url").back()["other"];
  // A frame of another origin, then that frame sent to another page there: two sub-frame
  // navigations to an origin that is not the service's.
  probe(socket, "document.getElementById('frames').innerHTML = '<iframe id=\"f\" src=\"" + other +
                    "\"></iframe>', 1");
  // The first page must have been requested before the frame is sent on; otherwise the second
  // address could replace the first and only one navigation would be seen.
  ASSERT_TRUE(install.wait_for_events("other-request", 1, 10000));
  probe(socket, "document.getElementById('f').src = '" + other + "again', 1");
  ASSERT_TRUE(install.wait_for_events("other-request", 2, 10000));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(posts(install).empty());
  EXPECT_EQ(location(), "\"" + url + "\"");
}

TEST_F(ServiceTest, AServiceThatKeepsEndingIsLaunchedFourTimesThenThePageIsTold) {
  StagedInstall install(false);
  ProgramRun program = start(install, {{"FIXTURE_MODE", "exit"}});
  // The inner quotes belong to the expected value, as textContent is returned as a JSON string.
  const std::string stopped =
      "\"Vantorelle could not start its local service. Quit and open it again; if that does not "
      "help, download it again from the website. Your notes are safe.\"";
  EXPECT_EQ(probe_until(socket, "document.getElementById('status').textContent", stopped, 30s),
            stopped)
      << program.standard_error();
  std::this_thread::sleep_for(1500ms);  // three pauses: a fifth launch would have come by now
  EXPECT_EQ(install.events_named("start").size(), 4u);
  std::string errors = program.standard_error();
  std::size_t ends = 0;
  // Each search starts one character past the last match, so the loop counts every occurrence of
  // the message.
  for (auto at = errors.find("vantorelle: the local service stopped unexpectedly (exit code 3)");
       at != std::string::npos;
       at = errors.find("vantorelle: the local service stopped unexpectedly (exit code 3)", at + 1))
    ++ends;
  // The fourth end is reported like the three that were followed by a relaunch.
  EXPECT_EQ(ends, 4u) << errors;
}

TEST_F(ServiceTest, ClosingTheWindowStopsTheServiceAndTheProgramEndsWithZero) {
  StagedInstall install(false);
  ProgramRun program = start(install);
  ASSERT_FALSE(service_url(install).empty());
  ASSERT_EQ(probe_until(socket, "document.getElementById('ready') !== null", "true", 20s), "true");
  // Noted while the service is running, for the check after the program has ended.
  const int service_pid = install.events_named("start").front()["pid"];

  auto ids = windows_of(x, program.pid());
  ASSERT_EQ(ids.size(), 1u);
  // This asks the window manager to close the window, as a user would, instead of killing the
  // process.
  run_command({"wmctrl", "-i", "-c", ids[0]}, x.environment());
  auto code = program.wait_for_exit(5s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << program.standard_error();
  // Signal 0 sends nothing and only tests whether the process exists. A zombie still counts as
  // existing, so the service must have been reaped as well as stopped.
  EXPECT_NE(::kill(service_pid, 0), 0) << "the service still runs";
  EXPECT_EQ(install.events_named("start").size(), 1u);
  EXPECT_THAT(program.standard_error(), ::testing::Not(HasSubstr("stopped unexpectedly")));
  // The X session's own processes are children of the test too and are left out of the search.
  EXPECT_THAT(wait_for_no_children(x.processes(), 5s), IsEmpty());
}

}  // namespace
}  // namespace vantorelle::testing

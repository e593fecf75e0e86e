// The real program under Xvfb: its one window, the loading page, closing it, and the fatal paths of
// start-up (through the test-only executable's fault switch).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using ::testing::HasSubstr;

// The clock value is added to the process id because one test can start several programs, and each
// needs a socket path of its own.
std::string probe_path() {
  return "/tmp/vantorelle-probe-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Looks up to 300 times with 50 ms between, so about 15 seconds, and gives an empty list when no
// window came.
std::vector<std::string> wait_for_windows(const XSession& x, pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    auto ids = windows_of(x, pid);
    if (!ids.empty())
      return ids;
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// The result is xprop's whole line with the property's name in it, so callers search it for a
// part.
std::string window_property(const XSession& x, const std::string& id, const std::string& name) {
  return run_command({"xprop", "-id", id, name}, {{"DISPLAY", x.display()}}).output;
}

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { become_subreaper(); }

  // The program from an installation whose service announces no page, so the window keeps the
  // loading page.
  ProgramRun start(std::map<std::string, std::string> environment = {}) {
    // merge() keeps what the caller passed and fills in the session's variables around it; the two
    // assignments that follow win over both.
    environment.merge(x.environment());
    environment["VANTORELLE_TEST_PROBE"] = socket;
    environment["FIXTURE_MODE"] = "silent";
    return ProgramRun({{install.program().string()}, environment, {}, {}});
  }

  XSession x;
  // Built before any program is started and destroyed after it, as the programs are local to the
  // test bodies.
  StagedInstall install{false};
  std::string socket = probe_path();
};

TEST_F(StartupTest, OpensOneWindowTitledVantorelleAtItsSizeShowingTheLoadingPage) {
  ProgramRun program = start();
  auto ids = wait_for_windows(x, program.pid());
  ASSERT_EQ(ids.size(), 1u) << program.standard_error();
  const std::string& id = ids[0];

  EXPECT_THAT(window_property(x, id, "_NET_WM_NAME"), HasSubstr("\"Vantorelle\""));
  auto geometry = run_command({"xdotool", "getwindowgeometry", id}, {{"DISPLAY", x.display()}});
  EXPECT_THAT(geometry.output, HasSubstr("Geometry: 1280x820"));
  std::string hints = window_property(x, id, "WM_NORMAL_HINTS");
  EXPECT_THAT(hints, HasSubstr("minimum size: 900 by 600"));
  // Without a maximum size among its hints the window can be enlarged freely.
  EXPECT_THAT(hints, ::testing::Not(HasSubstr("maximum size")));

  // The window can exist before its page has loaded, so the address is polled instead of read
  // once.
  EXPECT_EQ(probe_until(socket, "location.href", "\"app://app.invalid/index.html\"", 20s),
            "\"app://app.invalid/index.html\"");
  // The escapes are the UTF-8 bytes of the text, and the inner quotes come from the JSON answer.
  EXPECT_EQ(probe_until(socket, "document.getElementById('status').textContent",
                        "\"Vantorelle\xE2\x80\xA6\"", 10s),
            "\"Vantorelle\xE2\x80\xA6\"");
  EXPECT_EQ(*probe(socket, "document.title"), "\"Vantorelle\"");
}

TEST_F(StartupTest, TheLoadingPageFollowsTheEnginesLanguage) {
  struct Case {
    std::string language;
    std::string stopped_text_start;
  };
  // The engine takes its language from the locale (the set-up script installs zh_CN and en_US).
  for (const Case& c :
       {Case{"zh_CN", "\"Vantorelle \xE7\x9A\x84"}, Case{"en_US", "\"Vantorelle could"}}) {
    SCOPED_TRACE(c.language);
    // Each language runs a new program, so it gets a new socket that cannot be confused with the
    // one before.
    std::string own = probe_path();
    auto environment = x.environment();
    environment["VANTORELLE_TEST_PROBE"] = own;
    environment["LANG"] = c.language + ".UTF-8";
    environment["FIXTURE_MODE"] = "silent";
    // These three variables take precedence over LANG, so a value inherited from the machine
    // running the tests would hide the language under test.
    ProgramRun program(
        {{install.program().string()}, environment, {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}, {}});
    // Once the function exists the page's script has run, and the function can be called.
    ASSERT_EQ(probe_until(own, "typeof window.vantorelleStopped", "\"function\"", 20s),
              "\"function\"")
        << program.standard_error();
    // The comma expression calls the function and then reads the text it left, both in a single
    // request.
    auto text = probe(own, "(vantorelleStopped(), document.getElementById('status').textContent)");
    ASSERT_TRUE(text) << program.standard_error();
    // rfind with position 0 can match only at the start, so this is a prefix test; the prefix
    // includes the opening JSON quote.
    EXPECT_EQ(text->rfind(c.stopped_text_start, 0), 0u) << *text;
  }
}

TEST_F(StartupTest, ClosingTheWindowEndsTheProgramWithCodeZeroLeavingNoChildBehind) {
  ProgramRun program = start();
  auto ids = wait_for_windows(x, program.pid());
  ASSERT_EQ(ids.size(), 1u);
  // The page is left to finish loading, so the two seconds below measure closing and not start-up.
  ASSERT_EQ(probe_until(socket, "document.readyState", "\"complete\"", 20s), "\"complete\"");

  run_command({"wmctrl", "-i", "-c", ids[0]}, {{"DISPLAY", x.display()}});
  // An empty result means the limit passed, which is reported separately from a wrong exit code.
  auto code = program.wait_for_exit(2s);
  ASSERT_TRUE(code) << "still running 2 s after the window was closed";
  EXPECT_EQ(*code, 0) << program.standard_error();
  // Processes the program left behind are adopted by the test process through become_subreaper and
  // would be listed here.
  EXPECT_THAT(wait_for_no_children(x.processes(), 5s), ::testing::IsEmpty());
}

TEST_F(StartupTest, WithoutADisplayTheProgramEndsWith101) {
  // Both variables are removed, so that neither X11 nor Wayland offers a display.
  ProgramRun program({{build_dir() + "/vantorelle"}, {}, {"DISPLAY", "WAYLAND_DISPLAY"}, {}});
  auto code = program.wait_for_exit(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  EXPECT_THAT(program.standard_error(),
              HasSubstr("error while building the Vantorelle desktop shell"));
}

TEST_F(StartupTest, FatalStartUpPathsEndWith101AndTheirReport) {
  struct Case {
    std::string fault;
    std::string report;
    // False where no window is expected, which is then checked. True skips that check, since the
    // fault comes at a point where a window may already exist.
    bool window;
  };
  const Case cases[] = {
      {"startup-context",
       "The desktop framework's generated startup context failed during creation.\n", false},
      {"context-thread", "unable to create thread with 8MiB stack: ", false},
      {"window-creation", "Failed to setup app: injected window-creation fault", false},
      {"state-twice", "state for type 'vantorelle::shell::Core' is already being managed", false},
      {"supervisor-thread", "failed to spawn thread: injected supervisor-thread fault", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Only the fault differs between the rounds; the installation and its log are shared, so a
    // service started in any round would still be seen in the later ones.
    ProgramRun program = start({{"VANTORELLE_TEST_FAULTS", c.fault}});
    auto code = program.wait_for_exit(20s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 101);
    std::string errors = program.standard_error();
    EXPECT_THAT(errors, HasSubstr(c.report));
    if (c.fault == "startup-context") {
      // The thread's own report first, then the fixed line last.
      EXPECT_THAT(errors, HasSubstr("injected startup-context fault"));
      // The report ends with its newline, so this comparison also shows that nothing was written
      // after it.
      EXPECT_EQ(errors.substr(errors.size() - c.report.size()), c.report);
    }
    if (!c.window) {
      EXPECT_TRUE(windows_of(x, program.pid()).empty());
    }
    // No service is started after a failed start-up.
    EXPECT_TRUE(install.events_named("start").empty()) << c.fault;
  }
}

}  // namespace
}  // namespace vantorelle::testing
